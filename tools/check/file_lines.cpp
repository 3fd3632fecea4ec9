#include "file_lines.h"

#include "platform/error_box_text.h"
#include "platform/textfile.h"

std::optional<FileError> ForEachLine(const char* file_name,
                                     const std::function<void(int, AnsiString)>& each) {
  int number = 0;
  try {
    TextFile file(file_name);
    file.Reset();
    while (!file.Eof()) {
      ++number;
      each(number, file.ReadLn());
    }
    number = 0;
    file.Close();
  } catch (const EInOutError& error) {
    return FileError{ErrorBoxText(error.Message()), number};
  }
  return std::nullopt;
}
