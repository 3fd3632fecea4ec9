// The status window: TForm1, the window over the core of Unit1_core.h, and
// its form resource.
#pragma once

#include "Unit1_core.h"
#include "platform/forms.h"

class TForm1 : public TForm, public TForm1Core {
 public:
  // Components of the form resource.
  TLabel* Label1 = nullptr;
  TTimer* Timer1 = nullptr;
  TLabel* Label2 = nullptr;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void Timer1Timer(TObject* Sender);

  // The tool tip for what the labels show now.
  void ShowWhatLabelsShow();

  explicit TForm1(TComponent* Owner);
};

extern TForm1* Form1;

// The form resource of TForm1.
extern const TFormResource Form1Resource;
