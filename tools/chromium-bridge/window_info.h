// The answer to the page query, made from the target list that a browser's
// DevTools endpoint gives (GET /json/list).
#pragma once

#include <optional>
#include <string>

namespace bridge {

// What the browser says of one page, in UTF-8 as the endpoint gives it.
struct PageTarget {
  std::string url;
  std::string title;
};

// The first target of type "page" in a /json/list body: the list comes
// ordered by last activity, so that is the page the person looks at.
// Nothing when the body is not a JSON array or holds no page.
std::optional<PageTarget> FirstPageTarget(const std::string& json);

// The window information text browsers give: the address in double quotes,
// a comma, the title in double quotes, in code page 1251. Characters the
// code page cannot hold become "?", and a double quote inside either text
// is written \".
std::string WindowInfoText(const PageTarget& page);

}  // namespace bridge
