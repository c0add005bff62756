// A small writer of SVG (XML) elements, for the map.
#pragma once

#include <string>
#include <string_view>

namespace tamor::tamor_messages {

// One SVG element, built in the order it is written: the attributes, each
// value given as the document holds it (numbers through Num, texts through
// XmlEscaped), then no content or its content and the closing tag.
class SvgElement {
 public:
  explicit SvgElement(std::string_view name) : name_(name) { text_ = "<" + name_; }
  SvgElement& Attr(std::string_view name, std::string_view value) {
    text_ += ' ';
    text_ += name;
    text_ += "=\"";
    text_ += value;
    text_ += '"';
    return *this;
  }
  std::string Empty() const { return text_ + "/>"; }
  // The start tag alone, for an element whose content follows it piece by piece.
  std::string Open() const { return text_ + ">"; }
  std::string With(std::string_view content) const {
    return text_ + ">" + std::string(content) + "</" + name_ + ">";
  }

 private:
  std::string name_;
  std::string text_;
};

}  // namespace tamor::tamor_messages
