// A place for tests between the terminal's last look at the signals and its
// wait for a key: what runs there happens just before the wait begins.
#pragma once

namespace term_hooks {

extern void (*BeforeKeyWait)();

}  // namespace term_hooks
