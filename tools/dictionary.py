#!/usr/bin/env python3
"""Converts the dictionary between its shipped form and an editable one, and checks its wording.

The shipped form is two Windows-1250 files with CR LF after every line, line n of the one
belonging to line n of the other. Editing them side by side is error-prone, so:

  dictionary.py export DIR OUT.tsv   writes one UTF-8 line per entry: symbol TAB meaning
  dictionary.py import IN.tsv DIR    writes the two files back from such a TSV
  dictionary.py check DIR            lists what a reader would find inconsistent across headwords

A meaning is clauses joined by "; ", each either "situation - reading" or a bare reading. The
check lists (1) dream situations that come back under more than one headword, so that an editor
can make them agree, (2) readings that share a run of four words or more (the same reading, or
the same phrase inside two readings) under more than one headword, (3) headwords that name the
same thing, side by side, (4) entries that tell one situation twice, and (5) words the oracle's
voice does not use: the book explaining itself ("na odwrót", "przesąd"), exclaiming, advice, the
office register, and stock phrases used too often. Situations are matched on
rough word stems and a small table of things a reader takes for the same; it over-reports rather
than under-reports, and the editor judges each group.

A meaning's trailing blanks are kept; an entry with an empty symbol is a line starting with TAB.
"""
import re
import sys
from collections import defaultdict
from itertools import combinations
from pathlib import Path

SYMBOLS = "symbols.txt"
MEANINGS = "meanings.txt"


def read_lines(path):
    data = path.read_bytes().decode("cp1250")
    if not data.endswith("\r\n"):
        raise SystemExit(f"{path}: last line must end with CR LF")
    return data[:-2].split("\r\n")


def write_lines(path, lines):
    text = "".join(line + "\r\n" for line in lines)
    path.write_bytes(text.encode("cp1250"))


def export(directory, out):
    symbols = read_lines(Path(directory) / SYMBOLS)
    meanings = read_lines(Path(directory) / MEANINGS)
    if len(symbols) != len(meanings):
        raise SystemExit(f"{len(symbols)} symbols but {len(meanings)} meanings")
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for symbol, meaning in zip(symbols, meanings):
            f.write(f"{symbol}\t{meaning}\n")


def import_(tsv, directory):
    symbols, meanings = [], []
    with open(tsv, encoding="utf-8", newline="\n") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.count("\t") != 1:
                raise SystemExit(f"{tsv}:{number}: expected one TAB")
            symbol, meaning = line.split("\t")
            symbols.append(symbol)
            meanings.append(meaning)
    write_lines(Path(directory) / SYMBOLS, symbols)
    write_lines(Path(directory) / MEANINGS, meanings)


# Words a reader takes for the same thing in a dream, by the beginnings of their forms; a form
# ending in "$" is a whole word, for beginnings that would catch unrelated words ("bat" and
# "batalion"). Longer beginnings win, so "księżyc" is not read as a priest. A word not listed
# stands for itself by its first four letters, enough to meet the cases and tenses of one word.
SAME_THING = {
    "pieniądze": "pienią pienięd banknot grosz dukat monet talar złot srebr brylant diament "
    "skarb klejnot kosztown sakiewk portfel",
    "znaleźć": "znale znalaz znajd",
    "zgubić": "zgub gubi",
    "liczyć": "licz przelicz",
    "przegrać": "przegr",
    "wygrać": "wygr",
    "sąd": "proces$ procesu$ procesie$ procesem$ sąd$ sądu$ sądem$ sądzie$ rozpraw",
    "użądlić": "użądl żądl żądło",
    "pszczoła": "pszcz",
    "wódka": "wódk wódeczk alkohol gorzał pijak pijan kieliszk",
    "towarzystwo": "towarzys kompan przyjaciół przyjaciel biesiad",
    "iskra": "iskr",
    "komin": "komin$ komina$ kominem$ kominy$ kominie$ kominów$",
    "ogień": "ogień ognia ogniu płomie pożar płonąc płonie pali$ palić$ palący spłon",
    "dom": "dom$ domu$ domy$ domem$ domów$ chat chałup",
    "piorun": "piorun grom$ gromu$ gromy$",
    "pranie": "pranie prania prać$ pierze$ upra bielizn balia balii",
    "szkło": "szkł szklan szyba$ szyby$ szybę$ szyb$ talerz filiżan garnek$ garnka$ garnki$ garnkiem$ garnku$ naczyni kubek kubk",
    "tłuc": "tłuc tłuk stłu rozbić rozbit rozbij zbić zbity pęka pękn pęki",
    "bić": "bić$ bity$ bitym$ bije$ pobi pięś bat$ bata$ batem$ baty$ chłost smag oberwa",
    "umarły": "nieboszcz umarł zmarł trup",
    "całować": "całow całus pocałun ucałow",
    "lustro": "lustr zwiercia",
    "obcy": "obcy$ obca$ obce$ obcego$ obcej$ obcym$ obcą$ obcych$ cudz nieznajom",
    "włosy": "włos",
    "wypadać": "wypadaj wypadają wypadł łysi łysie",
    "ból": "ból bol",
    "ksiądz": "ksiądz księd kapła duchown pleban$ plebana$ plebanem$ proboszcz",
    "księżyc": "księżyc miesiąc",
    "ślub": "ożen żeni ślub wesel zamążp",
    "gra": "gra$ grać$ gry$ grze$ grę$ grając grał$ grali$ szach karty$ kart$ kości$",
    "pogrzeb": "pogrzeb$ pogrzebu$ pogrzebie$ pogrzebem$ kondukt",
    "ręka": "ręka$ rękę$ ręki$ ręce$ ręką$ ręku$ rękami$ rękach$ dłoń dłoni",
    "urząd": "ambasad urząd urzęd kancelar burmistrz ratusz",
    "samochód": "auto$ autem$ auta$ samochod samochód",
    "zdjęcie": "zdjęc fotograf",
    "płacz": "łza$ łzy$ łzami$ łez$ płacz płak",
    "harfa": "harf arf",
    "boso": "boso$ bosy$ bose$ bosa$ bosymi$",
    "święcony": "święcon",
    "toast": "toast",
}

# Words that say nothing about which situation it is.
FILLER = set(
    """a albo ale bez być był była było by ci cię co coś czyjś czyjaś czyjeś czyjegoś do dla
    dużo go i ich ja je jego jej jest ją jak jako kogoś komuś która które który ktoś ku lub ma
    mi mieć mu na nad nie nią nich nim niej o od po pod przed przez przy sam sama samemu samej
    się siebie swój swoje swoją ta tak te ten to tobą twój twoja twoje twojego u w we widzieć
    widać wiele z za ze że""".split()
)

WHOLE = {f[:-1]: t for t, forms in SAME_THING.items() for f in forms.split() if f.endswith("$")}
PREFIXES = sorted(
    ((f, t) for t, forms in SAME_THING.items() for f in forms.split() if not f.endswith("$")),
    key=lambda pair: -len(pair[0]),
)


def words(text, skip=FILLER):
    return [w for w in re.findall(r"[^\W\d_]+", text.lower()) if w not in skip]


def thing(word, loose=True):
    """What a word stands for; with loose False an unlisted word stands only for itself."""
    if word in WHOLE:
        return WHOLE[word]
    for prefix, name in PREFIXES:
        if word.startswith(prefix):
            return name
    return word[:4] if loose else word


def things(text, loose=True):
    """What a situation speaks of, or with loose False what a headword names ("BEZ", "AS")."""
    if not loose:
        return {thing(w, loose) for w in words(text, {"się"})}
    return {thing(w, loose) for w in words(text) if len(w) > 2 or w in WHOLE}


def headword(symbol):
    """A symbol line without its notes: what the reader takes for the headword."""
    return re.sub(r"\s*[/(].*?[/)]", "", symbol).strip()


# Words and phrases the oracle's voice never uses, with what each stands for.
FORBIDDEN = {
    "na odwrót": "the book explaining itself",
    "przesąd": "the book calling its lore a superstition",
    "jak mówi": "the book explaining itself",
    "według starego": "the book explaining itself",
    "wierzono": "the book explaining itself",
    "!": "the oracle does not exclaim",
    "uważaj na siebie": "advice",
    "nie daj się": "advice",
    "zadbaj": "advice",
    "stres": "modern register",
    "emocj": "modern register",
    "podświadom": "modern register",
    "awans": "office register: zaszczyty, wysokie stanowisko",
    "przełożon": "office register: możni, zwierzchność",
    "szef": "office register",
    "kariera": "office register",
}
# Stock phrases that may stand in a few entries, not more.
RATIONED = {"wyjdzie na jaw": 3}


def clauses(meaning):
    """(situation or None, reading) for each clause of a meaning."""
    text = meaning.rstrip(" ").rstrip(".!…").strip()
    for clause in text.split("; "):
        situation, dash, reading = clause.partition(" - ")
        yield (situation, reading) if dash else (None, clause)


def stems(reading):
    # The mark of a reading meant backwards is a label, not part of what the reading says.
    reading = re.sub(r"^na odwrót:\s*", "", reading)
    return [w[:5] for w in re.findall(r"[^\W\d_]+", reading.lower())]


def check(directory, out=sys.stdout):
    symbols = read_lines(Path(directory) / SYMBOLS)
    meanings = read_lines(Path(directory) / MEANINGS)
    entries = []  # (line number, headword, situation, reading, things of headword and situation)
    for number, (symbol, meaning) in enumerate(zip(symbols, meanings), 1):
        word = headword(symbol)
        own = things(word)
        for situation, reading in clauses(meaning):
            about = own | things(situation) if situation else set(own)
            entries.append((number, word, situation, reading, frozenset(about), frozenset(own)))

    # 1. The same situation under several headwords: each pair of things a clause speaks of
    # gathers the clauses that speak of both. An entry whose headword alone names both things
    # ("BIAŁY KOŃ" against "KOŃ | biały") takes part as a whole, shown once.
    gathered = defaultdict(list)
    for entry in entries:
        for pair in combinations(sorted(entry[4]), 2):
            if entry[2] is not None or entry[5] >= set(pair):
                gathered[pair].append(entry)
    groups = {}
    for pair, members in gathered.items():
        if len({m[1] for m in members}) < 2:
            continue
        shown = {}
        for m in members:
            whole = m[5] >= set(pair)
            key = (m[0], None) if whole else (m[0], m[2])
            shown[key] = (m[0], m[1], None, meanings[m[0] - 1]) if whole else m[:4]
        key = tuple(sorted(shown, key=str))
        groups.setdefault(key, (set(), shown))[0].update(pair)
    # Show each group once, under everything its members share, and not at all when a larger
    # group already shows the same clauses.
    kept = []
    for key in sorted(groups, key=len, reverse=True):
        if not any(set(key) <= set(bigger) for bigger in kept):
            kept.append(key)
    situations = sorted((sorted(groups[k][0]), groups[k][1]) for k in kept)

    # 2. Readings that share a run of four words or more (by their stems) under different
    # headwords: the same reading word for word, or the same phrase inside two readings.
    runs = defaultdict(list)
    for number, word, situation, reading, _, _ in entries:
        s = stems(reading)
        for run in {tuple(s[i : i + 4]) for i in range(len(s) - 3)}:
            runs[run].append((number, word, situation, reading))
    reused = {}
    for run, uses in runs.items():
        if len({u[1] for u in uses}) > 1:
            key = tuple(sorted({u[:3] for u in uses}, key=str))
            reused.setdefault(key, sorted(set(uses), key=lambda u: u[0]))
    reused = sorted(reused.values(), key=lambda u: (u[0][0], len(u)))
    reused = [u for u in reused if not any(set(u) < set(v) for v in reused)]

    # 3. Headwords that name the same thing: one headword's words are all in another's, with at
    # most one word more ("BOSO", "CHODZIĆ BOSO"), or both stand for the same listed thing.
    named = defaultdict(list)
    for number, symbol in enumerate(symbols, 1):
        if headword(symbol):
            named[frozenset(things(headword(symbol), loose=False))].append(number)
    synonyms = []
    for base in sorted((b for b in named if b), key=lambda b: min(named[b])):
        lines = [n for k, ns in named.items() if k >= base and len(k - base) <= 1 for n in ns]
        if len({headword(symbols[n - 1]) for n in lines}) > 1:
            synonyms.append(sorted(lines))
    synonyms = [g for g in synonyms if not any(set(g) < set(h) for h in synonyms)]

    # 4. One situation told twice inside an entry: two clauses with the same words (stems would
    # take "przyjemny" and "przykry" for one).
    twice = []
    for number, (symbol, meaning) in enumerate(zip(symbols, meanings), 1):
        told = defaultdict(list)
        for situation, reading in clauses(meaning):
            if situation:
                about = frozenset(words(situation, set()))
                if about:
                    told[about].append(f"{situation} - {reading}")
        for about, both in told.items():
            if len(both) > 1:
                twice.append((number, headword(symbol), both))

    # 5. The voice: forbidden words anywhere, rationed phrases beyond their ration.
    voice = []
    for number, meaning in enumerate(meanings, 1):
        lower = meaning.lower()
        for phrase, why in FORBIDDEN.items():
            # A word is matched at its start only: "wierzono" is not in "powierzono".
            if re.search(r"(?<![^\W\d_])" + re.escape(phrase), lower):
                voice.append((number, phrase, why))
    for phrase, ration in RATIONED.items():
        uses = [n for n, m in enumerate(meanings, 1) if phrase in m.lower()]
        if len(uses) > ration:
            voice += [(n, phrase, f"used {len(uses)} times, at most {ration}") for n in uses]

    def where(number, word, situation):
        return f"{number:5} {word}" + (f" | {situation}" if situation else "")

    print(f"Same situation under several headwords: {len(situations)} groups", file=out)
    for about, shown in situations:
        print(f"\n[{' + '.join(about)}]", file=out)
        for number, word, situation, reading in sorted(shown.values(), key=lambda m: m[0]):
            text = f"{where(number, word, situation)} - {reading}" if situation else ""
            print(text or f"{where(number, word, None)}: {reading}", file=out)
    print(f"\nReadings sharing four words or more under several headwords: {len(reused)}", file=out)
    for uses in reused:
        print("", file=out)
        for number, word, situation, reading in uses:
            print(f"{where(number, word, situation)} - {reading}", file=out)
    print(f"\nHeadwords that name the same thing: {len(synonyms)} groups", file=out)
    for group in synonyms:
        print("", file=out)
        for number in group:
            print(f"{number:5} {symbols[number - 1]}: {meanings[number - 1]}", file=out)
    print(f"\nEntries that tell one situation twice: {len(twice)}", file=out)
    for number, word, both in twice:
        print(f"\n{number:5} {word}", file=out)
        for clause in both:
            print(f"      {clause}", file=out)
    print(f"\nWords the oracle's voice does not use: {len(voice)}", file=out)
    for number, phrase, why in sorted(voice):
        print(f"{number:5} {symbols[number - 1]}: \"{phrase}\" ({why})", file=out)
    print(
        f"\nSummary: {len(situations)} situation groups, {len(reused)} reused readings, "
        f"{len(synonyms)} synonym groups, {len(twice)} situations told twice, "
        f"{len(voice)} words out of voice",
        file=out,
    )

if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "check":
        check(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] in ("export", "import"):
        (export if sys.argv[1] == "export" else import_)(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit(__doc__)
