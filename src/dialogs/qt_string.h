#pragma once
// Text of the engine and the dataset (UTF-8 in a std::string) as a QString.

#include <QString>
#include <string>

namespace orvane {

inline QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace orvane
