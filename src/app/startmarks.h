#pragma once

class QWidget;

// Where the start's time goes, for bench/bench_start. With the environment
// variable TAVIRO_START_MARKS set, each mark writes one line to the standard
// error, "taviro-start <phase> <ns>", the time on the system's monotonic
// clock (the one std::chrono::steady_clock reads), so another process can set
// it against the moment it launched the program. Without the variable the
// marks cost a branch.
bool StartMarksEnabled();
void StartMark(const char *phase);

// Marks the phase once the widget's first paint has been handled.
void MarkFirstPaint(QWidget *widget, const char *phase);

// Writes "taviro-stall <phase> <ms> <at>": the longest time the window
// thread went without serving a fine timer between the two calls, and when
// that stall ended, in ms after the first call. A fade that stalls that long
// shows a jump there.
void StartStallWatch();
void StopStallWatch(const char *phase);
