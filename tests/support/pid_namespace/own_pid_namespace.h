// Tests that end programs by name (KV_Browser.exe) run again in a PID namespace of their own,
// so they never end another test's program on the same machine.
#pragma once

// Outside the namespace: runs the current test again inside one (the test program with a
// filter, through unshare) and reports its outcome, then false; skips the test where PID
// namespaces are not available. Inside: true, and the test does its work.
//   TEST_F(..., ...) { if (!isInOwnPidNamespace()) return; ... }
bool isInOwnPidNamespace();
