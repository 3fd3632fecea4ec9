// The browser list file.
#include "Unit1_core.h"
#include "platform/textfile.h"

const char kBrowserListFileName[] = "browsers.txt";

void TForm1Core::LoadBrowserList() {
  BrowserList = std::make_unique<TStringList>();
  TextFile file(kBrowserListFileName);
  file.Reset();
  while (!file.Eof()) {
    AnsiString line = file.ReadLn();
    if (NamesBrowser(line)) BrowserList->Add(line);
  }
  file.Close();
}

bool NamesBrowser(const AnsiString& line) {
  // An empty line names no browser: skipped like a comment.
  return !line.empty() && line[0] != ';';
}
