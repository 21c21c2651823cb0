#pragma once
// Date-time values between the engine and the dataset: the engine counts milliseconds from
// 1 January of year 1 as day 1 (T fields of Visual FoxPro, @ fields of dBase level 7); the
// dataset holds a date serial, days from 30 December 1899 with the time as a fraction. Before
// that day the serial is negative and, as the platform's date-times are, its fraction is the
// time of day counted forward: 1 January 1800, 06:00 is -36522.25, not -36521.75.

#include <cmath>

namespace orvane {

inline constexpr double kSerialMsPerDay = 86400000.0;
inline constexpr double kDaysBeforeSerialZero = 693594.0;  // 1 January 0001 (day 1) to 30 Dec 1899

inline double DateSerialFromMs(double ms) {
  const double days = std::floor(ms / kSerialMsPerDay);
  const double time = (ms - days * kSerialMsPerDay) / kSerialMsPerDay;
  const double day = days - kDaysBeforeSerialZero;
  return day >= 0 ? day + time : day - time;
}

inline double MsFromDateSerial(double serial) {
  const double day = std::trunc(serial);
  const double time = std::fabs(serial - day);
  return std::round((day + kDaysBeforeSerialZero + time) * kSerialMsPerDay);
}

}  // namespace orvane
