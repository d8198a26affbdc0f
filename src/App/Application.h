#pragma once

// Runs the tray program until it quits; returns the process exit code.
int runApplication(int argc, char** argv);
