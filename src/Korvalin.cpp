// The program entry: initialise, title, create the status window, run.
#include "Unit1.h"
#include "platform/forms.h"

int main() {
  Application->Initialize();
  Application->SetTitle("Korvalin");
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
