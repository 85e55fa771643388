// What a host may call. The library is built with hidden visibility (its
// internals stay inside libqmdlreader.so); QMDL_EXPORT gives a class or a
// function default visibility, so that a host links against it.
#pragma once

#define QMDL_EXPORT __attribute__((visibility("default")))
// A member of an exported class that only the library itself calls.
#define QMDL_INTERNAL __attribute__((visibility("hidden")))
