// The program's resources (its icon and version record), registered by the
// program and looked up by name by the form library.
#pragma once

// An icon as XPM text: the header line, the colour lines, the rows.
using TIconData = const char* const*;

struct TVersionInfo {
  const char* FileVersion;
  const char* ProductVersion;
  unsigned Language;  // 0x0419: Russian
  unsigned CodePage;  // 1251
};

void RegisterIcon(const char* name, TIconData icon);
// The registered icon, or null.
TIconData FindIcon(const char* name);

void RegisterVersionInfo(const TVersionInfo* info);
// The registered version record, or null.
const TVersionInfo* FindVersionInfo();
