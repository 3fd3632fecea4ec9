// The browser list file.
#include "Unit1.h"
#include "platform/textfile.h"

void TForm1Core::LoadBrowserList() {
  BrowserList = std::make_unique<TStringList>();
  TextFile file("browsers.txt");
  file.Reset();
  while (!file.Eof()) {
    AnsiString line = file.ReadLn();
    // An empty line names no browser: skipped like a comment.
    if (line.empty() || line[0] == ';') continue;
    BrowserList->Add(line);
  }
  file.Close();
}
