// The texts of an SVG map as the document holds them, each with the box
// that the map reckons it to take (TextBoxOf), and the pairs whose boxes
// overlap; shared by the map's tests.
#pragma once

#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include "tamor_messages/map_scale.h"

namespace tamor::testing {

struct SvgText {
  std::string content;  // as the document holds it, references unresolved
  double x = 0, y = 0, font = 0;
  std::string anchor = "start";
  tamor::tamor_messages::TextBox box;
};

// Capture group 1 of every match of `pattern` in `text`.
inline std::vector<std::string> All(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

// The characters that `content` shows: a character reference or an entity
// counts as one.
inline std::size_t ShownChars(const std::string& content) {
  std::size_t chars = 0;
  for (std::size_t k = 0; k < content.size(); ++k, ++chars) {
    if (content[k] != '&') continue;
    const std::size_t end = content.find(';', k);
    if (end != std::string::npos) k = end;
  }
  return chars;
}

// Every <text> element, in document order.
inline std::vector<SvgText> SvgTexts(const std::string& svg) {
  std::vector<SvgText> texts;
  const std::regex element("<text ([^>]*)>([^<]*)</text>");
  const std::regex attribute("([a-z-]+)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    SvgText t;
    t.content = (*it)[2].str();
    const std::string attributes = (*it)[1].str();
    for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
         a != std::sregex_iterator(); ++a) {
      const std::string name = (*a)[1].str(), value = (*a)[2].str();
      if (name == "x") t.x = std::stod(value);
      if (name == "y") t.y = std::stod(value);
      if (name == "font-size") t.font = std::stod(value);
      if (name == "text-anchor") t.anchor = value;
    }
    t.box = tamor::tamor_messages::TextBoxOf(t.x, t.y, ShownChars(t.content), t.font, t.anchor);
    texts.push_back(t);
  }
  return texts;
}

// Each pair of texts whose boxes overlap, as "\"a\" and \"b\"".
inline std::vector<std::string> OverlappingTexts(const std::vector<SvgText>& texts) {
  std::vector<std::string> pairs;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      if (texts[i].box.Overlaps(texts[j].box)) {
        pairs.push_back("\"" + texts[i].content + "\" and \"" + texts[j].content + "\"");
      }
    }
  }
  return pairs;
}

}  // namespace tamor::testing
