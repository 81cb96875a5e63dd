#pragma once

#include <functional>

class QObject;

// Runs `call` in the thread of `object` while the caller waits (a blocking
// queued invocation); returns false without running it when the caller is
// already in that thread, so that the caller runs its body itself. The
// object's thread must run an event loop.
bool run_in_object_thread(QObject *object, const std::function<void()> &call);

// Calls `call` in the thread of `object` and returns its result: directly
// when the caller is in that thread, otherwise by a blocking queued
// invocation; 0 when the invocation did not run.
int call_in_object_thread(QObject *object, const std::function<int()> &call);

// Runs `call` in the thread of `object`, directly when that is the calling
// thread, otherwise blocking in that thread, with a context object other
// than `object` itself, so `call` may delete it.
void run_in_thread_of(QObject *object, const std::function<void()> &call);
