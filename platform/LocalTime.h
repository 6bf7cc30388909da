#pragma once

// Local-time conversions ask the C library, which re-reads the system's zone
// file on every call unless TZ names the zone: a stat per time stamp fetched
// from the server, most of the cost of reading a log. Naming the system's
// own zone (":/etc/localtime") gives the same values without the re-read. A
// zone the user set is kept. Call at start, before other threads run.
void PinLocalTimeZone();
