#pragma once

// The program: start-up, the drill, shutdown. Ends by returning (exit code 0)
// or by throwing ProgramExit / RuntimeError to the entry point.
void Main();
