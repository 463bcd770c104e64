"""The sample's second map, the mill, where runners and bots meet movers, a ladder, water, a teleporter and a jump pad."""
import re
import subprocess

from harness import EngineTest, wait_until
from user import Window, xdotool

FINISH = r"^Runner finished in (\d+)\.\d+$"
DONE = r"^Runner: course finished$"
LIMIT = 30  # seconds of the mill's clock; the bot's run takes about 15
TITLE = "Nemra tolmar2021"

# The bobbing platform swings round once in this time: it is at the far ledge a quarter of the way round, and at the
# near one three quarters of the way. It stays within a few units of either for more than a second.
BOB_PERIOD_MSEC = 8000
BOB_AT_FAR_LEDGE_MSEC, BOB_AT_NEAR_LEDGE_MSEC = 2000, 6000
BOB_STAY_MSEC = 500  # either side of those
PIT_EDGE = 832  # of the near ledge
LADDER_HALF_WAY_Z = 100  # of the runner on the ladder up to the balcony, 160 high
BALCONY_X = 656  # just past the top of the ladder
WALKING_SPEED = 160  # units a second, with Shift held
# The last of a walk to a place is taken in steps of a frame each, at this rate or slower: a step walks about 6
# units at this rate, and a frame's walk and the stop after it however long the frames take.
STEPPING_FPS = 20
STEPPED_UNITS = 48

# From the start the runner looks along +x at the yard's far wall, 90 degrees high on a 4:3 window and wider on a
# wider one. On the wall are the screen, on the right of the door, and the window onto it, on the left; the lamp
# swings across in front, to the left (+y) a quarter of the way round and to the right three quarters of the way.
WIDTH, HEIGHT = 640, 360
EYE_HEIGHT = 26  # above the runner's feet
EYE = (48, 0, 50)
WALL_X = 383
SCREEN = ((-118, -74), (46, 146))  # y and z, a little inside its edges
WINDOW = ((82, 110), (62, 130))
LEAST_SEEN = 16  # pixels across and down of what is judged
LAMP_PERIOD_MSEC = 4000
LAMP_LEFT_MSEC, LAMP_RIGHT_MSEC = 1000, 3000
LAMP_NEAR_MSEC = 600  # either side of those, when the lamp is still well over to its side

# The door rises its height less a lip into the wall above the doorway when a runner comes within 160 units, and takes
# this long about it. Its underside shows over the doorway from the yard, out to where it goes up out of sight.
DOOR_XS, DOOR_YS = (392, 408), (-64, 64)
DOOR_RAISED_Z = 120
DOOR_RISE_MSEC = 300
DOOR_OPENS_X = 236  # a little nearer than it must be
DOOR_SEEN_X = 300  # any nearer, and its underside leaves the top of the picture
TELEPORTER_LEAP_X = 1200  # a jump from here at a run flies into the teleporter

# The three water wheels, one of each kind of model file, turn round a y axis in a row across the cistern, each
# 40 units in radius; their four paddles come round again every quarter of a turn, that is every second. Half of
# that apart, the pictures differ most.
WHEELS_X, WHEELS_Z = 1650, 120
WHEEL_YS = (-120, 0, 120)
WHEEL_RADIUS = 40
WHEELS = [((side - WHEEL_RADIUS, side + WHEEL_RADIUS), (WHEELS_Z - WHEEL_RADIUS, WHEELS_Z + WHEEL_RADIUS))
          for side in WHEEL_YS]  # the y and z of each
WHEEL_ROUND_MSEC, WHEEL_HALF_ROUND_MSEC = 1000, 500
WHEEL_SLACK_MSEC = 100  # either side of half a round, where the paddles stand at least 36 of the 45 degrees off
# The middle wheel is seen edge on from the cistern, so its picture changes least: by 6 to 8 half a round apart as
# the paddles stand, against 15 to 20 for the others, and under 1 a whole round apart.
WHEEL_TURNED = 4


def on_screen(eye, x, y, z):
    """The pixel that shows the point to a runner at the eye that looks along +x."""
    distance = x - eye[0]
    return (WIDTH / 2 * (1 - (y - eye[1]) / distance / (0.75 * WIDTH / HEIGHT)),
            HEIGHT / 2 * (1 - (z - eye[2]) / distance / 0.75))


def region(eye, x, ys, zs):
    """As an ffmpeg crop of the pixels that show that upright rectangle at x, as far as they are in the picture. A crop
    that reached past the picture's edge would be moved back inside it, over what lies beside the rectangle."""
    (left, top), (right, bottom) = on_screen(eye, x, ys[1], zs[1]), on_screen(eye, x, ys[0], zs[0])
    left, top, right, bottom = max(left, 0), max(top, 0), min(right, WIDTH), min(bottom, HEIGHT)
    assert right - left >= LEAST_SEEN and bottom - top >= LEAST_SEEN, f"{ys}, {zs} at {x} is hardly seen from {eye}"
    return f"crop={int(right - left)}:{int(bottom - top)}:{int(left)}:{int(top)}"


def level_region(eye, xs, ys, z):
    """As an ffmpeg crop of pixels inside those that show that level rectangle above the eye, as far as they are in
    the picture."""
    left, bottom = on_screen(eye, xs[1], ys[1], z)
    right, _ = on_screen(eye, xs[1], ys[0], z)
    _, top = on_screen(eye, xs[0], 0, z)
    top = max(top, 0) + 1
    return f"crop={int(right - left) - 2}:{int(bottom - top) - 1}:{int(left) + 1}:{int(top)}"


def screenshot(client, name):
    """Takes a screenshot, and returns its path and the client's time of the frame that it shows."""
    path, time, _ = screenshot_and_place(client, name)
    return path, time


def screenshot_and_place(client, name):
    """Takes a screenshot, and returns its path, the client's time of the frame that it shows and the eye that it is
    seen from."""
    path = client.game / "screenshots" / f"{name}.jpg"
    # The shot is of the next frame drawn. Commands run twice in a frame, before the server's part and before the
    # client's, so the line after two waits runs once that frame is drawn and before the next one is.
    text = client.run(f"screenshotJPEG {name}; wait 2; where")
    wrote = text.find(f"Wrote screenshots/{name}.jpg")
    at = re.search(r"^at (\d+), the server at", text, re.M)
    assert 0 <= wrote < at.start(), f"the time was not read in the frame of the shot:\n{text}"
    x, y, z = map(int, re.search(r"predicted (-?\d+) (-?\d+) (-?\d+)", text).groups())
    wait_until(path.exists, "the screenshot")
    return path, int(at[1]), (x, y, z + EYE_HEIGHT)


def parts_of(path, scale, pixel_format, *crops):
    """Parts of a screenshot, shrunk as ffmpeg shrinks them, as bytes; the file goes."""
    parts = []
    for crop in crops:
        scaled = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf", f"{crop},{scale}:flags=area",
                                 "-f", "rawvideo", "-pix_fmt", pixel_format, "-"], capture_output=True, check=True)
        parts.append(scaled.stdout)
    path.unlink()
    return parts


def colours(client, name, *crops):
    """The client's time of a screenshot, and the mean colour of each part of it."""
    path, time = screenshot(client, name)
    return time, [tuple(part) for part in parts_of(path, "scale=1:1", "rgb24", *crops)]


def pictures(client, name, scale, pixel_format, *crops):
    """Parts of a screenshot, shrunk as ffmpeg shrinks them, as bytes."""
    path, _ = screenshot(client, name)
    return parts_of(path, scale, pixel_format, *crops)


def redness(client, name, crop):
    """How much the reddest pixel of that part of a screenshot has more red than blue."""
    picture = pictures(client, name, "scale=iw:ih", "rgb24", crop)[0]
    return max(picture[i] - picture[i + 2] for i in range(0, len(picture), 3))


def mean_difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def is_mostly(colour, channel):
    return all(colour[channel] > colour[other] + 100 for other in range(3) if other != channel)


class MillTest(EngineTest):
    def test_a_bot_runs_the_mill_and_answers_a_question(self):
        engine = self.server("devmap mill", vm_game=2, bot_enable=1)
        engine.expect("^AAS initialized.$")
        engine.send("timescale 10; addbot")
        engine.expect(r"^loaded runner from bots/runner_t\.c$")

        # The reply chats match the question and take the word that it asks about.
        engine.send("say Runner, how is the wheel?")
        engine.expect(r"^Runner: the wheel turns well, thank you$")
        self.assertLess(int(engine.expect(FINISH)[1]), LIMIT)
        engine.expect(DONE)
        engine.quit()

    def test_the_yard_shows_its_clip_through_its_window_and_its_lamp_lights_the_wall_it_nears(self):
        client = self.client("devmap mill", r_customWidth=WIDTH, r_customHeight=HEIGHT)
        player = Player(self, client)
        wait_until(lambda: "predicted" in client.run("where"), "the mill")

        # The clip is red for half a second and then blue; the window shows the screen as the camera in front sees it.
        screen, window = region(EYE, WALL_X, *SCREEN), region(EYE, WALL_X, *WINDOW)
        for channel in 0, 2:
            shown = lambda: colours(client, "clip", screen, window)[1]
            wait_until(lambda: all(is_mostly(colour, channel) for colour in shown()),
                       f"the screen and the window to show colour {channel}")

        # In each way of drawing dynamic lights, the half of the wall that the lamp is at is the brighter.
        halves = f"crop={WIDTH // 2}:{HEIGHT}:0:0", f"crop={WIDTH // 2}:{HEIGHT}:{WIDTH // 2}:0"
        for mode in 0, 1, 2:
            client.run(f"r_dlightMode {mode}")
            for phase, lit in (LAMP_LEFT_MSEC, 0), (LAMP_RIGHT_MSEC, 1):
                def lit_as_the_lamp_stands():
                    time, shown = colours(client, "lamp", *halves)
                    brightness = [sum(colour) for colour in shown]
                    near = abs(time % LAMP_PERIOD_MSEC - phase) < LAMP_NEAR_MSEC
                    return near and brightness[lit] - brightness[1 - lit] > 30
                wait_until(lit_as_the_lamp_stands, f"the lamp to light the wall it nears in mode {mode}")
        self.assertNotRegex(client.output, "(?i)couldn't load|could not load")
        client.quit()

    def test_near_the_door_its_raised_underside_is_lit_and_the_window_shows_only_the_screen(self):
        # Nearer the wall the window lies at the top left, where the console's latest lines would be written over it.
        client = self.client("devmap mill", r_customWidth=WIDTH, r_customHeight=HEIGHT, con_notifyLines=0)
        wait_until(lambda: "predicted" in client.run("where"), "the mill")
        Window(TITLE)
        player = Player(self, client)

        # Near enough that the door opens and stays up, and not so near that its underside is out of sight; the
        # capture follows a moment by which it has finished rising, and is judged from where it was taken.
        player.step_into(DOOR_OPENS_X, DOOR_SEEN_X, "a place near the door")
        stood = player.until_still("the runner to stand")[3]
        player.until(lambda x, y, z, time: time >= stood + DOOR_RISE_MSEC, "the door to rise")
        path, _, eye = screenshot_and_place(client, "door")
        underside = tuple(parts_of(path, "scale=1:1", "rgb24", level_region(eye, DOOR_XS, DOOR_YS, DOOR_RAISED_Z))[0])
        self.assertGreater(sum(underside) / 3, 26, f"the door's underside from {eye}: {underside}")

        # Seen this close and this far aside, the window still shows nothing of the wall round the screen.
        path, _, eye = screenshot_and_place(client, "window")
        window = parts_of(path, "scale=8:8", "rgb24", region(eye, WALL_X, *WINDOW))[0]
        for cell in (tuple(window[i:i + 3]) for i in range(0, len(window), 3)):
            self.assertTrue(is_mostly(cell, 0) or is_mostly(cell, 2), f"the window shows {cell} from {eye}")
        client.quit()

    def test_the_menu_veils_the_view_without_what_is_drawn_over_it(self):
        client = self.client("devmap mill", r_customWidth=WIDTH, r_customHeight=HEIGHT)
        wait_until(lambda: "predicted" in client.run("where"), "the mill")
        window = Window(TITLE)

        # The stopwatch's orange figures, like the map's title, would show through the veil among the menu's words.
        floor, stopwatch = "crop=200:40:220:320", "crop=120:24:260:305"
        unveiled = sum(colours(client, "view", floor)[1][0])
        self.assertGreater(redness(client, "view", stopwatch), 100, "the stopwatch")
        window.press("Escape")
        wait_until(lambda: sum(colours(client, "menu", floor)[1][0]) < unveiled / 2, "the menu's veil")
        self.assertLess(redness(client, "menu", stopwatch), 20, "the stopwatch under the menu")
        client.quit()

    def test_a_player_runs_the_mill_by_the_keys(self):
        client = self.client("devmap mill")
        wait_until(lambda: "predicted" in client.run("where"), "the mill")
        Window(TITLE)
        player = Player(self, client)

        # Straight on through the door and up the ladder, to wait on the balcony a little short of the pit.
        player.hold("w")
        player.until(lambda x, y, z, time: z > LADDER_HALF_WAY_Z, "the ladder")
        player.release("w")
        player.step_into(PIT_EDGE - 48, PIT_EDGE - 24, "the runner to stand near the pit", held_to=BALCONY_X)

        # A walk that ends at the edge as the platform comes, then onto it, and off at the far side once it is there.
        # The platform stays long enough that the keys may be late by most of the time that it is there.
        x = player.where()[0]
        walk_msec = (PIT_EDGE - x) * 1000 // WALKING_SPEED
        until_there = lambda time: (BOB_AT_NEAR_LEDGE_MSEC - BOB_STAY_MSEC - time) % BOB_PERIOD_MSEC
        player.until_server(lambda x, y, z, time: until_there(time) <= walk_msec, "the time to set off")
        player.hold("shift", "w")
        player.until(lambda x, y, z, time: x >= PIT_EDGE + 16, "the runner to step onto the platform")
        player.release("w", "shift")
        far = lambda time: abs(time % BOB_PERIOD_MSEC - BOB_AT_FAR_LEDGE_MSEC) < BOB_STAY_MSEC
        player.until_server(lambda x, y, z, time: far(time), "the platform to carry the runner across")
        self.assertGreater(player.where()[2], 150, "the runner fell into the pit")

        # The teleporter leads down to the cistern. Standing still there, the runner sees each of the wheels turn.
        # The runner jumps into it and lets go in the air, so that the teleporter's push alone decides where it
        # stands: a key let go late on a busy machine would else carry it on towards the wheels.
        player.hold("w")
        player.until(lambda x, y, z, time: x >= TELEPORTER_LEAP_X, "the leap into the teleporter")
        player.hold("space")
        player.release("w", "space")
        player.until(lambda x, y, z, time: x >= 1440 and z < 100, "the teleporter")
        player.until_still("the runner to stand")
        x, y, z = player.where()[:3]
        eye = (x, y, z + EYE_HEIGHT)
        wheels = [region(eye, WHEELS_X, *wheel) for wheel in WHEELS]
        earlier, first = screenshot(client, "wheels-first")
        player.until(lambda x, y, z, now: now >= first + WHEEL_HALF_ROUND_MSEC - WHEEL_SLACK_MSEC, "the wheels to turn")

        def half_a_round_on():
            path, time = screenshot(client, "wheels")
            if abs((time - first) % WHEEL_ROUND_MSEC - WHEEL_HALF_ROUND_MSEC) <= WHEEL_SLACK_MSEC:
                return path
            path.unlink()
        later = wait_until(half_a_round_on, "a screenshot half a round after the first")
        before, after = (parts_of(path, "scale=16:16", "gray", *wheels) for path in (earlier, later))
        for kind, earlier, later in zip(("MD3", "MDR", "IQM"), before, after):
            self.assertGreater(mean_difference(earlier, later), WHEEL_TURNED, f"the {kind} wheel")

        # Into the water, under the wall and out on the far side.
        player.hold("w")
        player.until(lambda x, y, z, time: z < 10, "the water")
        player.hold("c")
        player.until(lambda x, y, z, time: z <= -140, "the dive")
        player.release("c")
        player.until(lambda x, y, z, time: x >= 1740, "the way under the wall")
        player.hold("space")
        player.until(lambda x, y, z, time: x >= 1890 and z >= 20, "the far bank")
        player.release("space")

        # The lift rises with the runner, and the jump pad throws it up into the loft with the finish line.
        player.until(lambda x, y, z, time: z >= 200, "the lift")
        player.until(lambda x, y, z, time: z >= 370, "the jump pad")
        self.assertLess(int(client.expect(r"finished in (\d+)\.\d+")[1]), 2 * LIMIT)
        player.release("w")
        client.quit()


class Player:
    """A player at the keyboard, who watches where the runner is and what the clock says."""

    def __init__(self, test, client):
        self.client = client
        self.held = set()
        test.addCleanup(self.let_go)

    def where(self):
        """The predicted place and the client's time, by which it draws."""
        return self.where_and_when()[:4]

    def where_and_when(self):
        """The same and the server's time of the last snapshot, by which the server moves things."""
        text = self.client.run("where")
        x, y, z = map(int, re.search(r"predicted (-?\d+) (-?\d+) (-?\d+)", text).groups())
        drawn, moved = map(int, re.search(r"^at (\d+), the server at (\d+)$", text, re.M).groups())
        return x, y, z, drawn, moved

    def hold(self, *keys):
        for key in keys:
            xdotool("keydown", key)
            self.held.add(key)

    def release(self, *keys):
        for key in keys:
            xdotool("keyup", key)
            self.held.discard(key)

    def let_go(self):
        self.release(*list(self.held))

    def until(self, condition, what):
        return wait_until(lambda: condition(*self.where()), what)

    def until_still(self, what):
        """Until the runner is where it was a frame or more before; two looks in one frame would show no move. Returns
        the place and the client's time."""
        def still():
            (*earlier, then), (*later, now) = self.where(), self.where()
            return now > then and earlier == later and (*later, now)
        return wait_until(still, what)

    def step_into(self, low, high, what, held_to=None):
        """Walks along x until the runner stands between low and high: with the keys held as far as `held_to`, and from
        there in steps that the console lets go of in the frame after the one that took them. A key let go late on a
        busy machine carries the runner on, but a step goes no further than a frame's walk, however slow the frames;
        they are kept long enough that a step goes some way on a quick machine too."""
        held_to = low - STEPPED_UNITS if held_to is None else held_to
        if self.where()[0] < held_to:
            self.hold("shift", "w")
            self.until(lambda x, y, z, time: x >= held_to, what)
            self.release("w", "shift")
        rate = self.client.get("com_maxfps")
        self.client.run(f"com_maxfps {STEPPING_FPS}")

        def there():
            x = self.until_still(what)[0]
            button = "forward" if x < low else "back" if x > high else None
            if button:
                self.client.run(f"+speed; +{button}; wait 2; -{button}; -speed")
            return not button
        wait_until(there, what)
        self.client.run(f"com_maxfps {rate}")

    def until_server(self, condition, what):
        """Until the condition holds of the place and the server's time."""
        def holds():
            x, y, z, _, moved = self.where_and_when()
            return condition(x, y, z, moved)
        return wait_until(holds, what)
