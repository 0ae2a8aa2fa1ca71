#!/usr/bin/env python3
"""Yardstick for the bus benchmark: the usual event engine of Python trading programs.

One queue.Queue, one dispatcher thread, a dictionary from event type to its handlers. Prints one line,
"rate=<events/s> p50_us=<..> p99_us=<..> gap_p50_us=<..> gap_p99_us=<..>", for one subscriber: the rate of events
put by one thread and handled by the dispatcher, the delay from put to handler with one event in flight, and the
same delay with a 1 ms pause before each put (the dispatcher has gone idle when the event comes).

With --serve it measures in rounds on request instead, so that the benchmark can interleave its own rounds with
them under the same load: each line read, "rate <count>" or "delays <count> <pause_us>", is answered with one line,
"rate=<events/s>" or the delays in microseconds separated by spaces.
"""

import queue
import sys
import threading
import time

EVENT_TYPE = "VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_207"


class Event:
    __slots__ = ("type", "data")

    def __init__(self, type_, data):
        self.type = type_
        self.data = data


class EventEngine:
    def __init__(self):
        self._queue = queue.Queue()
        self._handlers = {}
        self._active = False
        self._thread = threading.Thread(target=self._run, daemon=True)

    def register(self, type_, handler):
        self._handlers.setdefault(type_, []).append(handler)

    def put(self, event):
        self._queue.put(event)

    def start(self):
        self._active = True
        self._thread.start()

    def stop(self):
        self._active = False
        self._queue.put(None)
        self._thread.join()

    def _run(self):
        while self._active:
            event = self._queue.get(block=True)
            if event is None:
                continue
            for handler in self._handlers.get(event.type, ()):
                handler(event)


def payload():
    return {"10005": "100200300", "10008": "K202612170000123", "10009": "88001", "10041": 2, "10104": "0"}


def throughput(count):
    engine = EventEngine()
    done = threading.Event()
    seen = [0]

    def handler(event):
        seen[0] += 1
        if seen[0] == count:
            done.set()

    engine.register(EVENT_TYPE, handler)
    engine.start()
    data = payload()
    start = time.perf_counter()
    for _ in range(count):
        # The record the bus builds: the payload plus source, type and event flag.
        record = dict(data)
        record["10001"] = "tradelink"
        record["10002"] = EVENT_TYPE
        record["10003"] = 0
        engine.put(Event(EVENT_TYPE, record))
    done.wait()
    seconds = time.perf_counter() - start
    engine.stop()
    return count / seconds


def delays(count, gap_s=0.0, keep_all=False):
    engine = EventEngine()
    handled = threading.Event()
    samples = []

    def handler(event):
        samples.append((time.perf_counter_ns() - event.data["stamp"]) / 1000.0)
        handled.set()

    engine.register(EVENT_TYPE, handler)
    engine.start()
    data = payload()
    for _ in range(count):
        if gap_s:
            time.sleep(gap_s)
        handled.clear()
        record = dict(data)
        record["stamp"] = time.perf_counter_ns()
        engine.put(Event(EVENT_TYPE, record))
        handled.wait()
    engine.stop()
    if keep_all:
        return samples
    samples.sort()
    return samples[int(0.50 * len(samples))], samples[min(len(samples) - 1, int(0.99 * len(samples)))]


def serve():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "rate":
            print(f"rate={throughput(int(words[1])):.0f}", flush=True)
        elif words[0] == "delays":
            samples = delays(int(words[1]), int(words[2]) / 1e6, keep_all=True)
            print(" ".join(f"{sample:.2f}" for sample in samples), flush=True)
        else:
            print("unknown", flush=True)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--serve":
        serve()
        return
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
    rate = throughput(count)
    p50, p99 = delays(max(1000, count // 50))
    gap_p50, gap_p99 = delays(max(1000, count // 100), 0.001)
    print(f"rate={rate:.0f} p50_us={p50:.2f} p99_us={p99:.2f} gap_p50_us={gap_p50:.2f} gap_p99_us={gap_p99:.2f}")


if __name__ == "__main__":
    main()
