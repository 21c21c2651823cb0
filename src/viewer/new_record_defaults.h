#pragma once
// What a new record of any data set shown in the grid holds before the user types: every
// date-time field the current date and time, every date field today's date, every time field
// the current time.

namespace orvane {

class TDataSet;

// Sets the date, time and date-time data fields of the new record that dataSet holds (insert
// state) from now, a date serial: days since 1899-12-30, the time of day as the fraction.
// Read-only fields keep what they hold.
void SetNewRecordDefaults(TDataSet& dataSet, double now);

// The desktop's local date and time now, as a date serial.
double CurrentDateSerial();

// Makes every new record of dataSet start with the defaults above, unless the data set already
// answers OnNewRecord itself.
void UseNewRecordDefaults(TDataSet& dataSet);

}  // namespace orvane
