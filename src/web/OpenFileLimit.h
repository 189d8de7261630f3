#pragma once
// A server that holds hundreds of connections needs as many descriptors; the usual soft
// limit (1024) can be raised by any process up to its hard limit.
namespace corvane {

// Raises the soft limit of open files to at least `wanted`, as far as the hard limit
// allows; returns the soft limit in force after.
unsigned long raiseOpenFileLimit(unsigned long wanted);

} // namespace corvane
