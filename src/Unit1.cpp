// The status window: its construction and its start-up handlers.
#include "Unit1.h"

TForm1* Form1 = nullptr;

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
