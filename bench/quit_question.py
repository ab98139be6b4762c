#!/usr/bin/env python3
"""Drives the application under an X server with a window manager (bench/quit_question.sh sets
them up) through Word batches of the files given, and measures the quit question:

  plain RUNS:INTERVAL  batches with no question, timed, the screen read as in `shots`;
  shots RUNS:INTERVAL  batches with the question open from their start to their end: the
                       screen is read every INTERVAL seconds (from the server's frame buffer
                       file), Yes is looked for in every reading, the question's window geometry
                       is sampled, and the batch timed;
  clicks DELAYS        one batch per delay: the question opens at the start, and a click goes
                       where Yes was first drawn, that many seconds later; answered when the
                       application then ends (Yes stops a batch still running after the page in
                       work, and quits at once when the batch has ended).

Usage: quit_question.py APP FRAMEBUFFER INPUT_FOLDER WORK_FOLDER MODE ARG
Prints one JSON object: the figures of the mode.
"""
import json
import mmap
import os
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

APP, FRAMEBUFFER, INPUT, WORK, MODE, ARG = sys.argv[1:7]
FILES = sorted(f for f in os.listdir(INPUT) if f.endswith('.pdf'))


def xdo(*args):
    return subprocess.run(['xdotool', *args], capture_output=True, text=True).stdout.strip()


def wait_for(condition, timeout, step=0.02):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def active_name():
    return xdo('getactivewindow', 'getwindowname')


def window_named(name, pid):
    found = xdo('search', '--all', '--onlyvisible', '--pid', str(pid), '--name', '^%s$' % name).split()
    return found[0] if found else None


def geometry(window):
    """The window's inside on the screen: x, y, width, height (xwininfo's absolute position;
    xdotool's is off by the frame under a window manager)."""
    if not window:
        return None
    info = subprocess.run(['xwininfo', '-id', window], capture_output=True, text=True).stdout
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(':')
        values[key] = value.strip()
    try:
        return tuple(int(values[k]) for k in ('Absolute upper-left X', 'Absolute upper-left Y', 'Width', 'Height'))
    except (KeyError, ValueError):
        return None


class Screen:
    """The server's screen, read from its frame buffer file (XWD, 32 bits a pixel)."""

    def __init__(self, path):
        self.file = open(path, 'rb')
        self.map = mmap.mmap(self.file.fileno(), 0, access=mmap.ACCESS_READ)
        header = struct.unpack('>25I', self.map[:100])
        self.width, self.height = header[4], header[5]
        self.line = header[12]
        self.offset = header[0] + header[19] * 12
        assert header[11] == 32, 'expected 32 bits a pixel'

    def grab(self):
        return self.map[self.offset:self.offset + self.line * self.height]

    def block_now(self, rect):
        """The pixels of a rectangle as the screen has them now, read without a whole frame."""
        x, y, w, h = rect
        start = self.offset + x * 4
        return b''.join(self.map[start + (y + r) * self.line:start + (y + r) * self.line + w * 4] for r in range(h))

    def pixel(self, frame, x, y):
        i = y * self.line + x * 4
        return frame[i + 2], frame[i + 1], frame[i]

    def block(self, frame, rect):
        x, y, w, h = rect
        return b''.join(frame[(y + r) * self.line + x * 4:(y + r) * self.line + (x + w) * 4] for r in range(h))

    def find(self, frame, template, size):
        """Every place where the block is drawn whole."""
        w, h = size
        row = w * 4
        needle_row = h // 2
        needle = template[needle_row * row:(needle_row + 1) * row]
        places, start = [], 0
        while len(places) < 20:
            i = frame.find(needle, start)
            if i < 0:
                break
            start = i + 1
            if (i % self.line) % 4:
                continue
            x, y = (i % self.line) // 4, i // self.line - needle_row
            if y < 0 or x + w > self.width or y + h > self.height:
                continue
            if self.block(frame, (x, y, w, h)) == template:
                places.append((x, y))
        return places


def find_yes(screen, frame, box):
    """The Yes button of the question in the window's lower part: the leftmost button, found by
    the grey outline along its bottom and top. Returns its rectangle, or None."""
    bx, by, bw, bh = box
    background = screen.pixel(frame, bx + 2, by + bh - 2)

    def dark(p):
        return sum(p) < sum(background) - 90 and max(p) - min(p) < 24

    def runs(y):
        found, start = [], None
        for x in range(bx, bx + bw + 1):
            inside = x < bx + bw and dark(screen.pixel(frame, x, y))
            if inside and start is None:
                start = x
            elif not inside and start is not None:
                if x - start >= 30:
                    found.append((start, x))
                start = None
        return found

    for bottom in range(by + bh - 1, max(by + bh - 80, by), -1):
        edges = [(a, b) for a, b in runs(bottom) if b - a <= 200]
        if not edges:
            continue
        left, right = edges[0]
        for top in range(bottom - 16, max(bottom - 60, by), -1):
            if any(abs(a - left) <= 3 and abs(b - right) <= 3 for a, b in runs(top)):
                # The outline's rounded corners lie a pixel beyond its straight runs.
                return (left - 1, top, right - left + 2, bottom - top + 1)
    return None


# The application's log, in its work folder named after the program.
NAME = os.path.basename(APP)
LOG = os.path.join(os.environ.get('XDG_DATA_HOME', os.path.expanduser('~/.local/share')), NAME, 'log', NAME + '.log')


def log_size():
    try:
        return os.path.getsize(LOG)
    except FileNotFoundError:
        return 0


def batch_ended_since(offset):
    """Whether the log has a batch's last line after this offset."""
    try:
        with open(LOG, 'rb') as log:
            log.seek(offset)
            return b'INFO - convert pdf finished\n' in log.read()
    except FileNotFoundError:
        return False


def batch_seconds_since(offset):
    """The time from the first line of the batch logged after this offset to its last, by
    the lines' time stamps ("[YYYY-MM-DD hh:mm:ss:mmm]")."""
    def stamp(line):
        clock = line[12:24].split(b':')
        return int(clock[0]) * 3600 + int(clock[1]) * 60 + int(clock[2]) + int(clock[3]) / 1000

    with open(LOG, 'rb') as log:
        log.seek(offset)
        lines = log.read().splitlines()
    begin = next(stamp(l) for l in lines if l.endswith(b'INFO - begin convert pdf file'))
    end = next(stamp(l) for l in lines if l.endswith(b'INFO - convert pdf finished'))
    return (end - begin) % 86400


def cpu_seconds(pid):
    """User and system time the process has taken so far."""
    with open('/proc/%d/stat' % pid) as stat:
        fields = stat.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


def count_outputs(folder):
    try:
        return sum(1 for f in os.listdir(folder) if f.endswith('.doc') and not f.startswith('.'))
    except FileNotFoundError:
        return 0


class Run:
    """One start of the application with the files added, for one batch; ends it on leaving."""

    def __init__(self, name):
        self.out = tempfile.mkdtemp(prefix=name + '-', dir=WORK)

    def __enter__(self):
        xdo('mousemove', '1270', '1010')  # the pointer away from every button
        self.app = subprocess.Popen([APP], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_for(lambda: window_named('Quorbel', self.app.pid), 30):
                raise SystemExit('the application shows no window')
            self.expect_active('Quorbel')
            xdo('key', 'ctrl+o')
            self.expect_active('Add PDF Files')
            xdo('type', '--delay', '2', INPUT.rstrip('/') + '/')
            xdo('key', 'Return')
            time.sleep(0.3)
            xdo('type', '--delay', '2', ' '.join('"%s"' % f for f in FILES))
            xdo('key', 'Return')
            self.expect_active('Quorbel')
        except BaseException:
            self.end()
            raise
        return self

    def __exit__(self, *error):
        self.end()

    @staticmethod
    def expect_active(name):
        if not wait_for(lambda: active_name() == name, 10):
            raise SystemExit('expected the window "%s", not "%s"' % (name, active_name()))
        time.sleep(0.2)  # its widgets take the keys once it has shown them

    def start_batch(self):
        self.log_offset = log_size()
        self.cpu0 = cpu_seconds(self.app.pid)
        xdo('key', 'ctrl+r')
        self.expect_active('Output Folder')
        xdo('type', '--delay', '2', self.out)
        time.sleep(0.2)
        self.t0 = time.monotonic()
        # A Return may go to the name completer's list first.
        for _ in range(3):
            xdo('key', 'Return')
            if wait_for(lambda: active_name() == 'Quorbel', 3):
                return
        raise SystemExit('the folder dialog stayed')

    def open_question(self):
        """Closes the window as a batch runs: the quit question."""
        window = None
        for _ in range(3):
            xdo('key', 'ctrl+q')
            window = wait_for(lambda: window_named('Quit', self.app.pid), 3)
            if window:
                return window
        raise SystemExit('no quit question')

    def batch_done(self):
        # The log's last line of a batch, written once its thread has ended.
        return batch_ended_since(self.log_offset)

    def batch_cpu(self):
        return cpu_seconds(self.app.pid) - self.cpu0

    def end(self):
        if self.app.poll() is None:
            # A question still open: No, then quit the idle window.
            if window_named('Quit', self.app.pid):
                xdo('key', 'Escape')
                time.sleep(0.3)
            xdo('key', 'ctrl+q')
            try:
                self.app.wait(10)
            except subprocess.TimeoutExpired:
                self.app.send_signal(signal.SIGKILL)
                self.app.wait()


def wait_batch(run):
    if not wait_for(run.batch_done, 300, 0.01):
        raise SystemExit('the batch did not end')
    return batch_seconds_since(run.log_offset)


def plain(runs, interval):
    """Batches without the question, the screen read as often as in `shots` for the same load."""
    screen = Screen(FRAMEBUFFER)
    times, cpu = [], []
    for n in range(runs):
        with Run('plain%d' % n) as run:
            window = wait_for(lambda: window_named('Quorbel', run.app.pid), 10)
            run.start_batch()
            box, last_geometry, template = None, 0.0, None
            while not run.batch_done():
                started = time.monotonic()
                if started - run.t0 > 300:
                    raise SystemExit('the batch did not end')
                if started - last_geometry >= 0.25:
                    box = geometry(window) or box
                    last_geometry = started
                if box:
                    block = screen.block_now((box[0], box[1], 80, 24))
                    template = template if block == template else block
                time.sleep(max(0.0, interval - (time.monotonic() - started)))
            times.append(batch_seconds_since(run.log_offset))
            cpu.append(run.batch_cpu())
    return {'batch_seconds': times, 'median': statistics.median(times), 'cpu_seconds': cpu,
            'cpu_median': statistics.median(cpu)}


def shots(runs, interval):
    screen = Screen(FRAMEBUFFER)
    result = {'runs': [], 'interval': interval}
    for n in range(runs):
        with Run('shots%d' % n) as run:
            run.start_batch()
            window = run.open_question()
            opened = time.monotonic()
            # Yes where it is first found drawn whole and settled; the readings before that are
            # counted apart. Each reading after it compares Yes's rectangle with that drawing,
            # and searches the whole screen for it when they differ.
            yes = template = candidate = box = None
            before, at_place, elsewhere, missing, places, boxes = 0, 0, 0, 0, set(), set()
            last_geometry, first_drawn = 0.0, None
            while not run.batch_done():
                started = time.monotonic()
                if started - run.t0 > 300:
                    raise SystemExit('the batch did not end')
                if started - last_geometry >= 0.25:
                    box = geometry(window) or box
                    if box:
                        boxes.add(box)
                    last_geometry = started
                if yes is None:
                    # Settled: drawn the same for a quarter of a second. The button is looked
                    # for again only when its drawing changes, which costs the most.
                    before += 1
                    if candidate and screen.block_now(candidate[0]) == candidate[1]:
                        if started - candidate[2] >= 0.25:
                            yes, template, first_drawn = candidate[0], candidate[1], candidate[2] - opened
                    else:
                        frame = screen.grab()
                        found = find_yes(screen, frame, box) if box else None
                        candidate = (found, screen.block(frame, found), started) if found else None
                elif screen.block_now(yes) == template:
                    at_place += 1
                else:
                    frame = screen.grab()
                    found = screen.find(frame, template, yes[2:])
                    places.update(found)
                    if found:
                        elsewhere += 1
                    else:
                        missing += 1
                time.sleep(max(0.0, interval - (time.monotonic() - started)))
            batch = batch_seconds_since(run.log_offset)
            cpu = run.batch_cpu()
        result['runs'].append({'batch_seconds': batch, 'cpu_seconds': cpu, 'yes': list(yes) if yes else None,
                               'seconds_to_first_yes': first_drawn, 'readings_before_yes': before,
                               'readings': at_place + elsewhere + missing, 'yes_at_first_place': at_place,
                               'yes_elsewhere': elsewhere,
                               'other_places': len(places - {tuple(yes[:2])}) if yes else 0,
                               'yes_missing': missing, 'box_geometries': sorted(boxes)})
    result['median'] = statistics.median(r['batch_seconds'] for r in result['runs'])
    result['cpu_median'] = statistics.median(r['cpu_seconds'] for r in result['runs'])
    return result


def clicks(delays):
    screen = Screen(FRAMEBUFFER)
    tries = []
    for n, delay in enumerate(delays):
        with Run('click%d' % n) as run:
            run.start_batch()
            window = run.open_question()
            # Yes where it is first found drawn whole, clicked there `delay` seconds later.
            yes = None
            while yes is None and not run.batch_done():
                box = geometry(window)
                yes = find_yes(screen, screen.grab(), box) if box else None
            converted, ended = count_outputs(run.out), run.batch_done()
            if yes:
                seen = time.monotonic()
                at = (yes[0] + yes[2] // 2, yes[1] + yes[3] // 2)
                time.sleep(max(0.0, seen + delay - time.monotonic()))
                converted, ended = count_outputs(run.out), run.batch_done()
                xdo('mousemove', str(at[0]), str(at[1]), 'click', '1')
                xdo('mousemove', '1270', '1010')
            # Yes quits: during the batch once the page in work is done, the files after it not
            # converted; after the batch at once. A missed click leaves the question open and
            # the application running, whenever the batch ends.
            wait_batch(run)
            answered = bool(yes) and wait_for(lambda: run.app.poll() is not None, 5) is not None
            tries.append({'delay': delay, 'yes_found': bool(yes), 'files_before_click': converted,
                          'batch_ended_before_click': ended, 'answered': answered,
                          'files_written': count_outputs(run.out)})
    return {'tries': tries, 'answered': sum(t['answered'] for t in tries)}


if MODE == 'plain':
    runs, interval = ARG.split(':')
    print(json.dumps(plain(int(runs), float(interval))))
elif MODE == 'shots':
    runs, interval = ARG.split(':')
    print(json.dumps(shots(int(runs), float(interval))))
elif MODE == 'clicks':
    print(json.dumps(clicks([float(d) for d in ARG.split(',')])))
else:
    raise SystemExit('unknown mode ' + MODE)
