#pragma once

// Start-up and shutdown of the toolkit, once per load, after the window
// library is up and before it goes down. A second start-up ends the process
// through the fatal error report.
bool Init_KGL();
void Exit_KGL();
bool isInitialised_KGL();
