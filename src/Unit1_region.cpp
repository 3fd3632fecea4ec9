// The region table: dotted address parsing, the range file and the
// membership test.
#include <cmath>

#include "Unit1_core.h"
#include "platform/textfile.h"

const char kRangeFileName[] = "Korvalin.txt";

namespace {

bool IsDelimiter(char c) { return c == '.' || c == '/'; }

}  // namespace

void TForm1Core::ParseOctets(const AnsiString& text) {
  const int length = static_cast<int>(text.size());
  int piece_start = 1;
  int next_cell = 1;
  for (int position = 1; position <= length; ++position) {
    if (!IsDelimiter(text[position - 1])) continue;
    // Only four cells exist: refuse the text rather than drop numbers.
    if (next_cell > Octets.kHigh)
      throw EConvertError("'" + text + "' has more than four numbers ended by \".\" or \"/\"");
    Octets[next_cell] = StrToInt(text.substr(piece_start - 1, position - piece_start));
    ++next_cell;
    piece_start = position + 1;
  }
}

Extended TForm1Core::AddressValue() const {
  return static_cast<Extended>(Octets[1]) * 16777216 + static_cast<Extended>(Octets[2]) * 65536 +
         static_cast<Extended>(Octets[3]) * 256 + static_cast<Extended>(Octets[4]);
}

void TForm1Core::LoadRegionTable() {
  TextFile file(kRangeFileName);
  file.Reset();
  int i = 1;
  while (!file.Eof()) {
    LoadRangeLine(i, file.ReadLn());
    ++i;
  }
  RangeCount = i - 1;
  file.Close();
}

void TForm1Core::LoadRangeLine(int i, const AnsiString& line) {
  // A block that does not fit must not vanish silently: it would turn
  // verdicts wrong.
  if (i > RangeStart.kHigh)
    throw Exception(Format("More than %d blocks in %s", RangeStart.kHigh, kRangeFileName));
  ParseOctets(line);
  RangeStart[i] = AddressValue();
  Extended prefix_length = StrToFloat(RangePrefixText(line));
  RangeEnd[i] = RangeStart[i] + std::pow(2.0L, 32 - prefix_length);
}

AnsiString RangePrefixText(const AnsiString& line) {
  size_t slash = line.find('/');
  size_t p = slash == AnsiString::npos ? 0 : slash + 1;  // counted from 1; 0 for none
  return line.substr(p, 2);
}

bool TForm1Core::IsRegionAddress(const AnsiString& address) {
  ParseOctets(address + "/");
  Extended value = AddressValue();
  for (int i = 1; i <= RangeCount; ++i)
    if (RangeStart[i] <= value && value < RangeEnd[i]) return true;
  return false;
}
