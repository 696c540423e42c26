# The timing of the Python peers of the benchmarks: one warm-up call (font cache, first-use
# imports), then the least processor seconds over `repeat` calls, printed for the shell side.
import time


def print_least_processor_time(work, repeat):
    work()
    times = []
    for _ in range(repeat):
        t0 = time.process_time()
        work()
        times.append(time.process_time() - t0)
    print("%.4f" % min(times))
