# Writes the start, menu and selection scenes into content/scenes and puts the build list in order.
# Run: python3 tools/make_front_end_scenes.py
import json
import os

from scene_builder import CONTENT, bind, comp, ent, rect, show

def label(text, font=30): return ent("Label", [rect((0,0),(1,1)), comp("Text", text=text, fontSize=font, alignment="middleCenter")])
def button(name, pos, size, text, clicks, amin=(0.5,0.5), extra=None, color=(0.15,0.2,0.35,0.95), font=30):
    comps = [rect(amin, amin, pos, size), comp("Image", color=list(color)), comp("Button", onClick=clicks)] + (extra or [])
    return ent(name, comps, [label(text, font)])
def text(name, value, pos, size, font=36, amin=(0.5,0.5), color=None):
    f = dict(text=value, fontSize=font, alignment="middleCenter")
    if color: f["color"] = color
    return ent(name, [rect(amin, amin, pos, size), comp("Text", **f)])
def panel(name, children, active=True, color=(0,0,0,0.75)):
    e = ent(name, [rect((0,0),(1,1)), comp("Image", color=list(color))], children)
    if not active: e["active"] = False
    return e
def canvas(children): return ent("Canvas", [comp("Canvas", scaleMode="scaleWithScreenSize", referenceResolution=[1600, 900], matchWidthOrHeight=0.5)], children)
camera = ent("Main Camera", [comp("Camera", clearColor=[0.1, 0.14, 0.25, 1]), comp("AudioListener")], tag="MainCamera", position=[0, 2, -10])
ads = ent("AdController", [comp("AdInitializer")])
music = ent("Music", [comp("AudioSource", clip="music", loop=True, playOnAwake=True, group="music", volume=0.5)])

start = {"entities": [ads, camera, ent("AdPreload", [comp("initialize")]), canvas([
    panel("Background", [
        text("Title", "SKY GUARDIAN", [0, 180], [1200, 160], font=96, color=[1, 0.85, 0.25, 1]),
        text("Subtitle", "Hero of the harbour city", [0, 70], [900, 80], font=40),
        button("TapToPlay", [0, -150], [420, 120], "Tap to play", [bind("/Canvas/Background/TapToPlay", "TaptoPlayScript", "LoadMenuScene")],
               extra=[comp("TaptoPlayScript")], font=44),
    ], color=(0.08, 0.12, 0.22, 1)),
    panel("PrivacyPanel", [
        text("Title", "Privacy policy", [0, 220], [900, 90], font=56),
        text("Body", "We show ads to keep the game free. Tap Accept to agree to our privacy policy.", [0, 80], [1100, 160], font=32),
        button("AcceptButton", [-200, -120], [340, 110], "Accept", [bind("/Canvas/PrivacyPanel", "PrivacyPolicy", "onAccept")]),
        button("PolicyButton", [200, -120], [340, 110], "Read policy", [bind("/Canvas/PrivacyPanel", "PrivacyPolicy", "PP")]),
    ], color=(0, 0, 0, 0.85)),
])]}
# The consent panel carries the component on its own entity.
start["entities"][3]["children"][1]["components"].append(comp("PrivacyPolicy", publisherOne=True, policyPage={"setting": "privacyPolicyPage"}))

menu = {"entities": [ads, camera, music,
    ent("MenuController", [comp("MainMenu", RateUs="/Canvas/RatePanel", ExitDialog="/Canvas/ExitDialog", moreGamesPage={"setting": "moreGamesPage"}),
                           comp("RatingDialog", RateUsDilog="/Canvas/RatePanel", storePage={"setting": "gameStorePage"}),
                           comp("LoadMainMenu")]),
    canvas([
        panel("Menu", [
            text("Title", "SKY GUARDIAN", [0, 250], [1200, 140], font=84, color=[1, 0.85, 0.25, 1]),
            button("PlayButton", [0, 60], [420, 120], "Play", [bind("/MenuController", "MainMenu", "PlayBtn")], font=48),
            button("MoreGamesButton", [-230, -110], [400, 100], "More games", [bind("/MenuController", "MainMenu", "MoreFunBtn")]),
            button("RateButton", [230, -110], [400, 100], "Rate us", [], extra=[comp("RateUsScript", Link={"setting": "ratingPage"})]),
            button("PrivacyButton", [0, -250], [400, 90], "Privacy policy", [show("/Canvas/PrivacyCopy", True)], font=26),
        ], color=(0.08, 0.12, 0.22, 1)),
        panel("PrivacyCopy", [
            text("Body", "Read our privacy policy on the web.", [0, 80], [1100, 120], font=34),
            button("PolicyButton", [0, -80], [360, 110], "Open policy", [bind("/Canvas/PrivacyCopy", "PrivacyPolicy", "PP")]),
        ], active=False),
        panel("RatePanel", [
            text("Title", "Enjoying Sky Guardian?", [0, 200], [1000, 100], font=52),
            button("YesButton", [-360, 0], [300, 100], "Rate now", [bind("/MenuController", "RatingDialog", "eventHandler", "yes")]),
            button("LaterButton", [0, 0], [300, 100], "Later", [bind("/MenuController", "RatingDialog", "eventHandler", "later")]),
            button("NoButton", [360, 0], [300, 100], "No thanks", [bind("/MenuController", "RatingDialog", "eventHandler", "no")]),
        ], active=False),
        panel("ExitDialog", [
            text("Title", "Leave Sky Guardian?", [0, 260], [1000, 100], font=52),
            ent("Promo", [rect((0.5,0.5),(0.5,0.5),[0,70],[220,220]), comp("Image"), comp("Button", onClick=[bind("/Canvas/ExitDialog", "ExitDialog", "OnAdsButtonClick")])]),
            text("PromoText", "Try our other games!", [0, -80], [800, 60], font=30),
            button("YesButton", [-200, -220], [320, 100], "Quit", [bind("/MenuController", "MainMenu", "Exit")]),
            button("CancelButton", [200, -220], [320, 100], "Stay", [show("/Canvas/ExitDialog", False)]),
        ], active=False),
    ])]}
menu["entities"][4]["children"][1]["components"].append(comp("PrivacyPolicy", publisherOne=True, menu=True, policyPage={"setting": "privacyPolicyPage"}))
menu["entities"][4]["children"][3]["components"].append(comp("ExitDialog", _adsImage="/Canvas/ExitDialog/Promo", adsArray=[
    {"_image": "promo_racer", "_url": {"setting": "promoRacerPage"}, "BundleId": "com.skyguardian.racer"},
    {"_image": "promo_puzzle", "_url": {"setting": "promoPuzzlePage"}, "BundleId": "com.skyguardian.puzzle"}]))

SC = "/SelectController"
heroes = [("Web Hero", 0, [0.8,0.1,0.1,1]), ("Flyer", 1, [0.1,0.25,0.8,1]), ("Speedster", 2, [0.9,0.75,0.1,1])]
levels = ["Training", "Streets", "Countdown", "Harbour"]
select = {"entities": [ads, camera, music,
    ent("SelectController", [comp("LevelSelect", levelSelection="/Canvas/LevelPanel", characterSelection="/Canvas/HeroPanel",
        Load_Screen="/Canvas/LoadingPanel", Locked=True, FillBar="/Canvas/LoadingPanel/Bar",
        LevelButtons=[f"/Canvas/LevelPanel/Level{i+1}" for i in range(len(levels))])]),
    canvas([
        panel("HeroPanel", [text("Title", "Choose your hero", [0, 300], [1000, 100], font=56)] +
              [button(f"Hero{i}", [-450 + 450*i, 0], [380, 300], name, [bind(SC, "LevelSelect", "LevelSelection", i)], color=tuple(c), font=40) for name, i, c in heroes] +
              [button("BackButton", [-650, -350], [220, 90], "Back", [bind(SC, "LevelSelect", "BackBtn")])],
              color=(0.08, 0.12, 0.22, 1)),
        panel("LevelPanel", [text("Title", "Choose a level", [0, 300], [1000, 100], font=56)] +
              [button(f"Level{i+1}", [-525 + 350*i, 0], [300, 220], f"{i+1}\n{n}", [bind(SC, "LevelSelect", "PlayLevel", i+1)], font=36) for i, n in enumerate(levels)] +
              [button("BackButton", [-650, -350], [220, 90], "Back", [bind(SC, "LevelSelect", "LevelSelectionBack")])],
              active=False, color=(0.08, 0.12, 0.22, 1)),
        panel("LoadingPanel", [
            text("Loading", "Loading...", [0, 60], [800, 100], font=48),
            ent("Bar", [rect((0.5,0.5),(0.5,0.5),[0,-60],[900,40]), comp("Image", color=[0.2,0.2,0.2,1]), comp("Slider", value=0)]),
        ], active=False, color=(0, 0, 0, 1)),
    ])]}

for name, scene in [("start", start), ("menu", menu), ("selection", select)]:
    json.dump(scene, open(os.path.join(CONTENT, "scenes", f"{name}.json"), "w"), indent=1)
b = json.load(open(os.path.join(CONTENT, "build.json")))
names = [s["name"] for s in b["scenes"]]
order = ["start", "menu", "selection", "gameplay"]
scenes = [{"name": n, "file": f"scenes/{n}.json"} for n in order] + [s for s in b["scenes"] if s["name"] not in order]
json.dump({"scenes": scenes}, open(os.path.join(CONTENT, "build.json"), "w"), indent=2)
