# Writes the start, menu and selection scenes into content/scenes and puts the build list in order.
# Run: python3 tools/make_front_end_scenes.py
import json
import os

from scene_builder import CONTENT, bind, comp, ent, rect, show

def label(text, font=30): return ent("Label", [rect((0,0),(1,1)), comp("Text", text=text, fontSize=font, alignment="middleCenter")])
PRESSED = [0.55, 0.55, 0.55, 1]  # a held button goes clearly darker
def button(name, pos, size, text, clicks, amin=(0.5,0.5), extra=None, color=(0.2,0.3,0.55,1), font=30):
    comps = [rect(amin, amin, pos, size), comp("Image", color=list(color)), comp("Button", onClick=clicks, clickSound="click", pressedColor=PRESSED)] + (extra or [])
    return ent(name, comps, [label(text, font)])
def text(name, value, pos, size, font=36, amin=(0.5,0.5), color=None):
    f = dict(text=value, fontSize=font, alignment="middleCenter")
    if color: f["color"] = color
    return ent(name, [rect(amin, amin, pos, size), comp("Text", **f)])
def panel(name, children, active=True, color=(0,0,0,0.75)):
    e = ent(name, [rect((0,0),(1,1)), comp("Image", color=list(color))], children)
    if not active: e["active"] = False
    return e
def dialog(name, children, size=(1200, 720), active=False, back=None):
    """A dialog: the screen dimmed behind an opaque box; the back key presses its `back` button."""
    box = ent("Box", [rect((0.5,0.5),(0.5,0.5),(0,0),size), comp("Image", color=[0.1,0.14,0.27,1])])
    comps = [rect((0,0),(1,1)), comp("Image", color=[0,0,0,0.6])]
    if back: comps.append(comp("BackKeyButton", button=f"/Canvas/{name}/{back}"))
    e = ent(name, comps, [box] + children)
    if not active: e["active"] = False
    return e
def sound(sliders=None): return ent("SoundSettings", [comp("SoundSettings", **(sliders or {}))])
def slider(name, pos, label_text):
    return ent(name, [rect((0.5,0.5),(0.5,0.5),pos,[600,40]), comp("Image", color=[0.25,0.25,0.3,1]), comp("Slider", value=1)],
               [ent("Caption", [rect((0,1),(0,1),(-170,-20),(300,60)), comp("Text", text=label_text, fontSize=32, alignment="middleRight")])])
def canvas(children): return ent("Canvas", [comp("Canvas", scaleMode="scaleWithScreenSize", referenceResolution=[1600, 900], matchWidthOrHeight=0.5)], children)
camera = ent("Main Camera", [comp("Camera", clearColor=[0.1, 0.14, 0.25, 1]), comp("AudioListener")], tag="MainCamera", position=[0, 2, -10])
ads = ent("AdController", [comp("AdInitializer")])
music = ent("Music", [comp("AudioSource", clip="music_menu", loop=True, playOnAwake=True, group="music", volume=0.5)])

start = {"entities": [ads, camera, ent("AdPreload", [comp("initialize")]), sound(), canvas([
    panel("Background", [
        text("Title", "SKY GUARDIAN", [0, 180], [1200, 160], font=96, color=[1, 0.85, 0.25, 1]),
        text("Subtitle", "Hero of the harbour city", [0, 70], [900, 80], font=40),
        button("TapToPlay", [0, -150], [420, 120], "Tap to play", [bind("/Canvas/Background/TapToPlay", "TaptoPlayScript", "LoadMenuScene")],
               extra=[comp("TaptoPlayScript")], font=44),
    ], color=(0.08, 0.12, 0.22, 1)),
    panel("PrivacyPanel", [
        ent("Box", [rect((0.5,0.5),(0.5,0.5),(0,20),(1300,640)), comp("Image", color=[0.1,0.14,0.27,1])]),
        text("Title", "Privacy policy", [0, 220], [900, 90], font=56),
        text("Body", "We show ads to keep the game free. Tap Accept to agree to our privacy policy.", [0, 80], [1100, 160], font=32),
        button("AcceptButton", [-200, -120], [340, 110], "Accept", [bind("/Canvas/PrivacyPanel", "PrivacyPolicy", "onAccept")]),
        button("PolicyButton", [200, -120], [340, 110], "Read policy", [bind("/Canvas/PrivacyPanel", "PrivacyPolicy", "PP")]),
    ], color=(0, 0, 0, 0.6)),
])]}
# The consent panel carries the component on its own entity.
start["entities"][4]["children"][1]["components"].append(comp("PrivacyPolicy", publisherOne=True, policyPage={"setting": "privacyPolicyPage"}))

menu = {"entities": [ads, camera, music, sound({"musicSlider": "/Canvas/SettingsPanel/MusicSlider", "effectsSlider": "/Canvas/SettingsPanel/EffectsSlider"}),
    ent("MenuController", [comp("MainMenu", RateUs="/Canvas/RatePanel", ExitDialog="/Canvas/ExitDialog", moreGamesPage={"setting": "moreGamesPage"}),
                           comp("RatingDialog", RateUsDilog="/Canvas/RatePanel", storePage={"setting": "gameStorePage"}),
                           comp("LoadMainMenu")]),
    canvas([
        panel("Menu", [
            text("Title", "SKY GUARDIAN", [0, 250], [1200, 140], font=84, color=[1, 0.85, 0.25, 1]),
            button("PlayButton", [0, 60], [420, 120], "Play", [bind("/MenuController", "MainMenu", "PlayBtn")], font=48),
            button("MoreGamesButton", [-230, -110], [400, 100], "More games", [bind("/MenuController", "MainMenu", "MoreFunBtn")]),
            button("RateButton", [230, -110], [400, 100], "Rate us", [], extra=[comp("RateUsScript", Link={"setting": "ratingPage"})]),
            button("PrivacyButton", [-230, -250], [400, 90], "Privacy policy", [show("/Canvas/PrivacyCopy", True)], font=26),
            button("SettingsButton", [230, -250], [400, 90], "Sound", [show("/Canvas/SettingsPanel", True)], font=26),
        ], color=(0.08, 0.12, 0.22, 1)),
        dialog("PrivacyCopy", [
            text("Body", "Read our privacy policy on the web.", [0, 80], [1100, 120], font=34),
            button("PolicyButton", [-200, -80], [360, 110], "Open policy", [bind("/Canvas/PrivacyCopy", "PrivacyPolicy", "PP")]),
            button("CloseButton", [200, -80], [360, 110], "Close", [show("/Canvas/PrivacyCopy", False)]),
        ], size=(1200, 480), back="CloseButton"),
        dialog("SettingsPanel", [
            text("Title", "Sound", [0, 220], [1000, 100], font=52),
            slider("MusicSlider", [100, 60], "Music"),
            slider("EffectsSlider", [100, -60], "Effects"),
            button("CloseButton", [0, -220], [320, 100], "Done", [show("/Canvas/SettingsPanel", False)]),
        ], size=(1100, 640), back="CloseButton"),
        dialog("RatePanel", [
            text("Title", "Enjoying Sky Guardian?", [0, 200], [1000, 100], font=52),
            button("YesButton", [-360, 0], [300, 100], "Rate now", [bind("/MenuController", "RatingDialog", "eventHandler", "yes")]),
            button("LaterButton", [0, 0], [300, 100], "Later", [bind("/MenuController", "RatingDialog", "eventHandler", "later")]),
            button("NoButton", [360, 0], [300, 100], "No thanks", [bind("/MenuController", "RatingDialog", "eventHandler", "no")]),
        ], size=(1300, 520), back="LaterButton"),
        dialog("ExitDialog", [
            text("Title", "Leave Sky Guardian?", [0, 260], [1000, 100], font=52),
            ent("Promo", [rect((0.5,0.5),(0.5,0.5),[0,70],[220,220]), comp("Image", picture="promo_racer"), comp("Button", onClick=[bind("/Canvas/ExitDialog", "ExitDialog", "OnAdsButtonClick")], clickSound="click", pressedColor=PRESSED)]),
            text("PromoText", "Try our other games!", [0, -80], [800, 60], font=30),
            button("YesButton", [-200, -220], [320, 100], "Quit", [bind("/MenuController", "MainMenu", "Exit")]),
            button("CancelButton", [200, -220], [320, 100], "Stay", [show("/Canvas/ExitDialog", False)]),
        ], size=(1200, 760), back="CancelButton"),
    ])]}
menu["entities"][5]["children"][1]["components"].append(comp("PrivacyPolicy", publisherOne=True, menu=True, policyPage={"setting": "privacyPolicyPage"}))
menu["entities"][5]["children"][4]["components"].append(comp("ExitDialog", _adsImage="/Canvas/ExitDialog/Promo", adsArray=[
    {"_image": "promo_racer", "_url": {"setting": "promoRacerPage"}, "BundleId": "com.skyguardian.racer"},
    {"_image": "promo_puzzle", "_url": {"setting": "promoPuzzlePage"}, "BundleId": "com.skyguardian.puzzle"}]))

SC = "/SelectController"
heroes = [("Web Hero", 0, [0.8,0.1,0.1,1], "hero_web", "Throws webs"),
          ("Flyer", 1, [0.1,0.25,0.8,1], "hero_flyer", "Flies and fires a beam"),
          ("Speedster", 2, [0.9,0.75,0.1,1], "hero_speedster", "Super speed")]
def hero_card(name, i, c, picture, powers):
    # The hero's picture over its name and its powers in one line; the whole card is the button.
    card = button(f"Hero{i}", [-450 + 450*i, -20], [380, 460], "", [bind(SC, "LevelSelect", "LevelSelection", i)], color=tuple(c), font=40)
    card["children"] = [
        ent("Picture", [rect((0.5,1),(0.5,1),[0,-170],[300,300]), comp("Image", picture=picture, raycastTarget=False)]),
        ent("Name", [rect((0,0),(1,0),[0,95],[0,60]), comp("Text", text=name, fontSize=40, alignment="middleCenter")]),
        ent("Powers", [rect((0,0),(1,0),[0,40],[0,50]), comp("Text", text=powers, fontSize=26, alignment="middleCenter")]),
    ]
    return card
levels = ["Training", "Streets", "Countdown", "Harbour"]
select = {"entities": [ads, camera, music, sound(),
    ent("SelectController", [comp("LevelSelect", levelSelection="/Canvas/LevelPanel", characterSelection="/Canvas/HeroPanel",
        Load_Screen="/Canvas/LoadingPanel", Locked=True, FillBar="/Canvas/LoadingPanel/Bar",
        LevelButtons=[f"/Canvas/LevelPanel/Level{i+1}" for i in range(len(levels))])]),
    canvas([
        panel("HeroPanel", [text("Title", "Choose your hero", [0, 300], [1000, 100], font=56)] +
              [hero_card(*h) for h in heroes] +
              [button("BackButton", [140, 75], [220, 90], "Back", [bind(SC, "LevelSelect", "BackBtn")], amin=(0,0))],
              color=(0.08, 0.12, 0.22, 1)),
        panel("LevelPanel", [text("Title", "Choose a level", [0, 300], [1000, 100], font=56)] +
              [button(f"Level{i+1}", [-525 + 350*i, 0], [300, 220], f"{i+1}\n{n}", [bind(SC, "LevelSelect", "PlayLevel", i+1)], font=36,
                      extra=[], ) for i, n in enumerate(levels)] +
              [button("BackButton", [140, 75], [220, 90], "Back", [bind(SC, "LevelSelect", "LevelSelectionBack")], amin=(0,0))],
              active=False, color=(0.08, 0.12, 0.22, 1)),
        panel("LoadingPanel", [
            text("Loading", "Loading...", [0, 60], [800, 100], font=48),
            ent("Bar", [rect((0.5,0.5),(0.5,0.5),[0,-60],[900,40]), comp("Image", color=[0.2,0.2,0.2,1]), comp("Slider", value=0)]),
        ], active=False, color=(0, 0, 0, 1)),
    ])]}

# A locked level shows a padlock over its button (LevelSelect shows the child named "Lock").
for b in select["entities"][5]["children"][1]["children"]:
    if b["name"].startswith("Level"):
        b["children"].append(dict(ent("Lock", [rect((1,1),(1,1),(-40,-40),(80,80)), comp("Image", picture="lock", raycastTarget=False)]), active=False))

for name, scene in [("start", start), ("menu", menu), ("selection", select)]:
    json.dump(scene, open(os.path.join(CONTENT, "scenes", f"{name}.json"), "w"), indent=1)
b = json.load(open(os.path.join(CONTENT, "build.json")))
names = [s["name"] for s in b["scenes"]]
order = ["start", "menu", "selection", "gameplay"]
scenes = [{"name": n, "file": f"scenes/{n}.json"} for n in order] + [s for s in b["scenes"] if s["name"] not in order]
json.dump({"scenes": scenes}, open(os.path.join(CONTENT, "build.json"), "w"), indent=2)
