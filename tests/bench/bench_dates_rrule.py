#!/usr/bin/env python3
"""The first run dates of bench_dates's cycles computed with python-dateutil's rrule, text in and
text out over the days of 2024, as the yardstick for GetCycleStartDate. Prints processor ns per call, comparable with the CPU column of the benchmark."""
import sys
import time
from datetime import date, datetime, timedelta

try:
    from dateutil.rrule import MONTHLY, WEEKLY, FR, WE, rrule
except ImportError:
    sys.exit("python3-dateutil is not installed")

STARTS = [(date(2024, 1, 1) + timedelta(days=i)).strftime("%Y%m%d") for i in range(366)]


def first(rule, start):
    return next(iter(rule(start))).strftime("%Y%m%d")


def parse(text):
    return datetime(int(text[0:4]), int(text[4:6]), int(text[6:8]))


CYCLES = {
    # every 2 weeks on Wednesday
    "Weekly": lambda s: rrule(WEEKLY, interval=2, byweekday=WE, dtstart=s),
    # every month on day 31, or the month's last day
    "FixedDay": lambda s: rrule(MONTHLY, bymonthday=(28, 29, 30, 31), bysetpos=-1, dtstart=s),
    # every 3 months on the last Friday
    "LastFriday": lambda s: rrule(MONTHLY, interval=3, byweekday=FR(-1), dtstart=s),
}

for name, rule in CYCLES.items():
    rounds = 20
    begin = time.process_time()
    for _ in range(rounds):
        for text in STARTS:
            first(rule, parse(text))
    elapsed = time.process_time() - begin
    print(f"rrule/{name:<12} {elapsed / (rounds * len(STARTS)) * 1e9:10.0f} ns")
