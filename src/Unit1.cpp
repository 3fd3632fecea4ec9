// The status window: its construction and its handlers.
#include "Unit1.h"

TForm1* Form1 = nullptr;

namespace {

// The tick's results in the window's two labels, and the tool tip that
// says what they show.
class LabelsView : public TTickView {
 public:
  explicit LabelsView(TForm1* form) : form_(form) {}

  void ShowNothing() override {
    form_->Label1->SetCaption("");
    form_->Label2->SetCaption("");
    form_->ShowWhatLabelsShow();
  }
  void ShowAddress(const AnsiString& address) override {
    form_->Label1->SetCaption(address);
    form_->ShowWhatLabelsShow();
  }
  void ShowVerdict(TColor colour, const AnsiString& caption) override {
    form_->Label2->Font()->SetColor(colour);
    form_->Label2->SetCaption(caption);
    form_->ShowWhatLabelsShow();
  }

 private:
  TForm1* form_;
};

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  ReadResource(Form1Resource,
               {{{"Label1", BindField(Label1)},
                 {"Timer1", BindField(Timer1)},
                 {"Label2", BindField(Label2)}},
                {{"FormCreate", [this](TObject* Sender) { FormCreate(Sender); }},
                 {"FormShow", [this](TObject* Sender) { FormShow(Sender); }},
                 {"Timer1Timer", [this](TObject* Sender) { Timer1Timer(Sender); }}}});
}

void TForm1::FormCreate(TObject* /*Sender*/) {
  Label1->SetCaption("");
  Label2->SetCaption("");
  ShowWhatLabelsShow();
  LoadRegionTable();
  LoadBrowserList();
}

void TForm1::FormShow(TObject* /*Sender*/) {
  // The status window is owned by the application window, so hiding that
  // takes the program's button off the taskbar.
  ShowWindow(Application->Handle(), SW_HIDE);
}

void TForm1::Timer1Timer(TObject* /*Sender*/) {
  LabelsView labels(this);
  PollTick(labels);
}

void TForm1::ShowWhatLabelsShow() { SetHint(StatusHint(Label1->Caption(), Label2->Caption())); }
