// A library with thread-local data of its own: loaded with dlopen, so its
// block is allocated the first time a thread touches it.
thread_local int Counters[6];

extern "C" int* TouchCounters() {
    ++Counters[0];
    return Counters;
}
