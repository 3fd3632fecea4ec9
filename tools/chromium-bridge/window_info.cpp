#include "window_info.h"

#include <nlohmann/json.hpp>

namespace bridge {
namespace {

struct Entity {
  const char* text;
  char character;
};

// The endpoint writes titles HTML-escaped; these are the five it escapes.
constexpr Entity kTitleEntities[] = {
    {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'},
};

std::string UnescapeTitle(const std::string& title) {
  std::string plain;
  for (std::size_t at = 0; at < title.size();) {
    const Entity* found = nullptr;
    if (title[at] == '&')
      for (const Entity& entity : kTitleEntities)
        if (title.compare(at, std::char_traits<char>::length(entity.text), entity.text) == 0)
          found = &entity;
    if (found != nullptr) {
      plain.push_back(found->character);
      at += std::char_traits<char>::length(found->text);
    } else {
      plain.push_back(title[at++]);
    }
  }
  return plain;
}

std::string StringField(const nlohmann::json& target, const char* name) {
  auto field = target.find(name);
  return field != target.end() && field->is_string() ? field->get<std::string>() : std::string();
}

}  // namespace

std::optional<PageTarget> FirstPageTarget(const std::string& json) {
  nlohmann::json list = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!list.is_array()) return std::nullopt;
  for (const nlohmann::json& target : list) {
    if (!target.is_object() || StringField(target, "type") != "page") continue;
    return PageTarget{StringField(target, "url"), UnescapeTitle(StringField(target, "title"))};
  }
  return std::nullopt;
}

}  // namespace bridge
