// The reply text of the page query ("WWW_GetWindowInfo" for the most
// recently active window), in the shape the browsers of the day gave it.
#pragma once

#include <string>

// What a browser says of the page a person looks at, in UTF-8.
struct BrowserPage {
  std::string url;
  std::string title;
};

// The address in double quotes, a comma, the title in double quotes, in
// code page 1251. Characters the code page cannot hold become "?", a double
// quote inside either text is written \", and a NUL, which would end the
// text early for the client, becomes "?".
std::string WindowInfoText(const BrowserPage& page);
