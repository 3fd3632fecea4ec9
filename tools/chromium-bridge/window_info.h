// The page the person looks at, read from the target list that a browser's
// DevTools endpoint gives (GET /json/list); window_info_text.h makes the
// answer to the page query of it.
#pragma once

#include <optional>
#include <string>

#include "window_info_text.h"

namespace bridge {

// What the browser says of one page, in UTF-8 as the endpoint gives it;
// WindowInfoText makes the reply of it.
using PageTarget = BrowserPage;

// The first target of type "page" in a /json/list body: the list comes
// ordered by last activity, so that is the page the person looks at.
// Nothing when the body is not a JSON array or holds no page.
std::optional<PageTarget> FirstPageTarget(const std::string& json);

}  // namespace bridge
