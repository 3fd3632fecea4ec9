// The program's resources: its icon MAINICON and its version record.
#include "platform/resources.h"

namespace {

// 32 x 32 in the 16-colour palette: a round lamp, green above, red below.
const char* const kMainIcon[] = {"32 32 5 1",
                                 "  c None",
                                 "k c #000080",
                                 "g c #008000",
                                 "r c #FF0000",
                                 "w c #FFFFFF",
                                 "                                ",
                                 "           kkkkkkkkkk           ",
                                 "        kkkkkkkkkkkkkkkk        ",
                                 "       kkkkggggggggggkkkk       ",
                                 "      kkkggggggggggggggkkk      ",
                                 "     kkkggggggggggggggggkkk     ",
                                 "    kkggggggggggggggggggggkk    ",
                                 "   kkkgggwwwwwggggggggggggkkk   ",
                                 "  kkkggggwwwwwgggggggggggggkkk  ",
                                 "  kkgggggwwwwwggggggggggggggkk  ",
                                 "  kkgggggwwwwwggggggggggggggkk  ",
                                 " kkggggggwwwwwgggggggggggggggkk ",
                                 " kkggggggggggggggggggggggggggkk ",
                                 " kkggggggggggggggggggggggggggkk ",
                                 " kkggggggggggggggggggggggggggkk ",
                                 " kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk ",
                                 " kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk ",
                                 " kkrrrrrrrrrrrrrrrrrrrrrrrrrrkk ",
                                 " kkrrrrrrrrrrrrrrrrrrrrrrrrrrkk ",
                                 " kkrrrrrrrrrrrrrrrrrrrrrrrrrrkk ",
                                 " kkrrrrrrrrrrrrrrrrrrrrrrrrrrkk ",
                                 "  kkrrrrrrrrrrrrrrrrrrrrrrrrkk  ",
                                 "  kkrrrrrrrrrrrrrrrrrrrrrrrrkk  ",
                                 "  kkkrrrrrrrrrrrrrrrrrrrrrrkkk  ",
                                 "   kkkrrrrrrrrrrrrrrrrrrrrkkk   ",
                                 "    kkrrrrrrrrrrrrrrrrrrrrkk    ",
                                 "     kkkrrrrrrrrrrrrrrrrkkk     ",
                                 "      kkkrrrrrrrrrrrrrrkkk      ",
                                 "       kkkkrrrrrrrrrrkkkk       ",
                                 "        kkkkkkkkkkkkkkkk        ",
                                 "           kkkkkkkkkk           ",
                                 "                                "};

// The version record; kept in its own section so tools can read it from the
// binary ("readelf -p .korvalin_version korvalin").
__attribute__((section(".korvalin_version"), used)) const char kVersionText[] =
    "FileVersion=2.0.0.0\nProductVersion=1.0.0.0\nLanguage=0419 (Russian)\nCodePage=1251\n";

const TVersionInfo kVersionInfo = {"2.0.0.0", "1.0.0.0", 0x0419, 1251};

struct Registration {
  Registration() {
    RegisterIcon("MAINICON", kMainIcon);
    RegisterVersionInfo(&kVersionInfo);
  }
} registration;

}  // namespace
