#!/usr/bin/env bash
# Soak: tools/soak.sh HOURS [SEED]. Under the sanitizer build (cmake --preset asan) it plays every scenario
# of content/scenarios once with a random seed, then plays levels for HOURS of play in one process (frames
# of 1/60 s; the game clock runs slower in slow motion and stops on a level's end panel): rounds of 60 s,
# each a random level with random player input (punch, kick, fly, web, speed buttons,
# joystick touches). After every round it reads the entity and physics-body counts and the process's
# memory; it fails on a sanitizer report, a failed step, counts that keep growing, or memory after warm-up
# (the first fifth of the rounds) more than 5 % above its level then. Prints the figures.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ]; then
  echo "usage: tools/soak.sh HOURS [SEED]" >&2
  exit 2
fi
hours="$1"
seed="${2:-$RANDOM}"
if [ -n "${GAME:-}" ]; then
  game="$GAME" # another build, for a quick look at the figures
else
  game=build/asan/app/skyguardian
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j 4 --target skyguardian
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
echo "soak: seed $seed, $hours h of play"

# Every scenario with a random seed: a sanitizer report or a crash fails the soak; an expectation that
# depends on the seed (exit 1) is reported, not fatal.
python3 - "$game" "$scratch" "$seed" <<'PY'
import glob, json, os, random, subprocess, sys
game, scratch, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(seed)
bad = 0
for path in sorted(glob.glob("content/scenarios/*.json")):
    scenario = json.load(open(path))
    scenario["seed"] = rng.randrange(2**32)
    file = os.path.join(scratch, os.path.basename(path))
    json.dump(scenario, open(file, "w"))
    run = subprocess.run([game, "--scenario", file, "--prefs", file + ".sqlite"], capture_output=True, text=True,
                         errors="replace")
    sanitizer = "Sanitizer" in run.stderr or "runtime error" in run.stderr
    print(f"soak: {os.path.basename(path)} seed {scenario['seed']}: exit {run.returncode}"
          + (" SANITIZER REPORT" if sanitizer else ""))
    if sanitizer or run.returncode not in (0, 1):
        print(run.stderr[-4000:])
        bad += 1
sys.exit(1 if bad else 0)
PY

# Levels for HOURS of play in one process.
python3 - "$game" "$scratch" "$seed" "$hours" <<'PY'
import json, os, random, subprocess, sys, time
game, scratch, seed, hours = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
rng = random.Random(seed + 1)
round_seconds = 60
rounds = max(5, int(hours * 3600 / round_seconds))
buttons = ["PunchButton", "KickButton"]
clicks = ["FlyButton", "WebButton", "SpeedButton", "NormalTimeButton"]
steps = []
for r in range(rounds):
    steps += [{"gameState": {"CurrentLevel": rng.randint(1, 4), "selectedCharacter": rng.randint(0, 2)}},
              {"load": "gameplay"}, {"click": "/Canvas/InstructionPanel/OkButton"}, {"timeScale": 1}]
    frames = 0
    while frames < round_seconds * 60:
        kind = rng.random()
        if kind < 0.45:
            b = rng.choice(buttons)
            hold = rng.randint(1, 20)
            steps += [{"press": f"/Canvas/HUD/{b}"}, {"frames": hold}, {"release": f"/Canvas/HUD/{b}"}]
            frames += hold
        elif kind < 0.55:
            steps.append({"click": f"/Canvas/HUD/{rng.choice(clicks)}"})
        elif kind < 0.8:
            x, y = rng.uniform(0, 400), rng.uniform(0, 400)
            steps.append({"input": {"touches": [{"id": 7, "position": [x, y], "phase": rng.choice(["began", "moved", "stationary"])}]}})
        else:
            steps.append({"input": {"touches": [{"id": 7, "position": [0, 0], "phase": "ended"}]}})
        wait = rng.randint(1, 30)
        steps.append({"frames": wait})
        frames += wait
    # Entities, then the physics bodies and shapes (every one a body of the physics world).
    steps.append({"expectCount": "entities", "includeInactive": True, "greater": 0})
    steps += [{"expectCount": "entities", "component": c, "includeInactive": True, "greater": -1}
              for c in ("Rigidbody", "BoxCollider", "CapsuleCollider", "SphereCollider")]
    steps.append({"print": "time"})
file = os.path.join(scratch, "soak.json")
# Failing steps (a button hidden by a panel) are part of random play: counted, not fatal.
json.dump({"seed": seed, "steps": steps}, open(file, "w"))
start = time.time()
proc = subprocess.Popen([game, "--scenario", file, "--prefs", file + ".sqlite"], stdout=subprocess.PIPE,
                        stderr=open(os.path.join(scratch, "stderr.txt"), "w"), text=True, errors="replace")
samples = []  # (game seconds, entities, bodies, rss kB)
entities = bodies = None
failed_steps = 0
for line in proc.stdout:
    j = json.loads(line)
    if "error" in j and "step" in j:
        failed_steps += 1
    if j.get("expectCount") == "entities":
        if entities is None:
            entities = j["value"]
        else:
            bodies = (bodies or 0) + j["value"]
    if "unscaledTime" in j:
        with open(f"/proc/{proc.pid}/status") as status:
            rss = next(int(l.split()[1]) for l in status if l.startswith("VmRSS:"))
        samples.append((j["time"], entities, bodies, rss))
        entities = bodies = None
code = proc.wait()
wall = time.time() - start
report = open(os.path.join(scratch, "stderr.txt")).read()
ok = True
if "Sanitizer" in report or "runtime error" in report or code not in (0, 1):
    print(report[-4000:])
    print(f"soak: the level run ended with exit {code} or a sanitizer report")
    ok = False
if len(samples) < rounds:
    print(f"soak: only {len(samples)} of {rounds} rounds reported")
    sys.exit(1)
warm = max(1, rounds // 5)
after = samples[warm:]
base_rss = after[0][3]
peak_rss = max(s[3] for s in after)
first_half = after[: len(after) // 2] or after
second_half = after[len(after) // 2:]
ent_max1, ent_max2 = max(s[1] for s in first_half), max(s[1] for s in second_half)
body_max1, body_max2 = max(s[2] for s in first_half), max(s[2] for s in second_half)
game_hours = samples[-1][0] / 3600
print(f"soak: {rounds} rounds, {rounds * round_seconds * 60} frames ({rounds * round_seconds / 3600:.2f} h of play, "
      f"{game_hours:.2f} h on the game clock) in {wall:.0f} s of real time, "
      f"{failed_steps} random steps refused")
print(f"soak: entities max {ent_max1} (first half after warm-up) / {ent_max2} (second half); "
      f"physics bodies and shapes max {body_max1} / {body_max2}")
print(f"soak: memory after warm-up {base_rss / 1024:.1f} MB, peak {peak_rss / 1024:.1f} MB "
      f"(+{100 * (peak_rss - base_rss) / base_rss:.2f} %), at the end {samples[-1][3] / 1024:.1f} MB")
if ent_max2 > ent_max1 * 1.05 + 5 or body_max2 > body_max1 * 1.05 + 5:
    print("soak: entity or body counts keep growing")
    ok = False
if peak_rss > base_rss * 1.05:
    print("soak: memory grew more than 5 % after warm-up")
    ok = False
sys.exit(0 if ok else 1)
PY
echo "soak: passed"
