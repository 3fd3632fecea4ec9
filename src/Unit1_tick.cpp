// The poll tick.
#include "Unit1.h"

void TForm1::Timer1Timer(TObject* /*Sender*/) {}
