// The status window: its construction and its handlers.
#include "Unit1.h"

TForm1* Form1 = nullptr;

namespace {

// The tick's results in the window's two labels.
class LabelsView : public TTickView {
 public:
  LabelsView(TLabel* address, TLabel* verdict) : address_(address), verdict_(verdict) {}

  void ShowNothing() override {
    address_->SetCaption("");
    verdict_->SetCaption("");
  }
  void ShowAddress(const AnsiString& address) override { address_->SetCaption(address); }
  void ShowVerdict(TColor colour, const AnsiString& caption) override {
    verdict_->Font()->SetColor(colour);
    verdict_->SetCaption(caption);
  }

 private:
  TLabel* address_;
  TLabel* verdict_;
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
  LoadRegionTable();
  LoadBrowserList();
}

void TForm1::FormShow(TObject* /*Sender*/) {
  // The status window is owned by the application window, so hiding that
  // takes the program's button off the taskbar.
  ShowWindow(Application->Handle(), SW_HIDE);
}

void TForm1::Timer1Timer(TObject* /*Sender*/) {
  LabelsView labels(Label1, Label2);
  PollTick(labels);
}
