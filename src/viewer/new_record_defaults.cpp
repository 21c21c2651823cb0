/*
 * Fills the date, time and date-time data fields of a new record from a date serial of the current
 * moment, and installs this as a data set's new-record handler.
 */
#include "viewer/new_record_defaults.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

#include "dataset/dataset.h"
#include "dataset/field.h"

namespace orvane {
namespace {

constexpr double kMillisecondsPerDay = 86400000.0;
const QDate kSerialEpoch(1899, 12, 30);

}  // namespace

void SetNewRecordDefaults(TDataSet& dataSet, double now) {
  // The whole days of the serial are the date and the remaining fraction is the time of day:
  // 45000.75 gives date 45000 and time 0.75, which is 18:00.
  const double today = std::floor(now);
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField& field = dataSet.Fields(i);
    if (field.FieldKind() != TFieldKind::fkData || field.ReadOnly()) continue;
    switch (field.DataType()) {
      case TFieldType::ftDateTime:
        field.SetAsDateTime(now);
        break;
      case TFieldType::ftDate:
        field.SetAsDateTime(today);
        break;
      case TFieldType::ftTime:
        field.SetAsDateTime(now - today);
        break;
      default:
        break;
    }
  }
}

double CurrentDateSerial() {
  const QDateTime now = QDateTime::currentDateTime();
  // Whole days since the epoch plus the milliseconds since midnight as a fraction of a day; noon
  // adds 0.5.
  return static_cast<double>(kSerialEpoch.daysTo(now.date())) +
         now.time().msecsSinceStartOfDay() / kMillisecondsPerDay;
}

void UseNewRecordDefaults(TDataSet& dataSet) {
  // A handler that is already set is kept.
  if (dataSet.OnNewRecord) return;
  dataSet.OnNewRecord = [](TDataSet& d) { SetNewRecordDefaults(d, CurrentDateSerial()); };
}

}  // namespace orvane
