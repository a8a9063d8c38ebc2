#pragma once
// Every write, rename and delete on the way of a test's result passes a step here, so that
// a test can end the process between any two of them and see what is left. The program
// itself never sets a watcher.
using StepWatcher = void (*)(const wchar_t* step);

void SetStepWatcher(StepWatcher watcher);
void PassStep(const wchar_t* step);
