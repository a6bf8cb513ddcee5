#!/usr/bin/python3
# Joins the Latin and Latin Extended halves the font package splits each
# Figtree weight into, so that one face carries every Latin letter (the text
# stack picks one file per family and weight and never looks in a second file
# of the same family), and names the face's family exactly "Figtree".
#   figtree-faces.py PACKAGE_FILES_FOLDER OUTPUT_FOLDER
import pathlib
import sys

from fontTools.merge import Merger
from fontTools.ttLib import TTFont

STYLES = {300: "Light", 400: "Regular", 500: "Medium", 600: "SemiBold",
          700: "Bold", 800: "ExtraBold", 900: "Black"}


def rename(font, style):
    table = font["name"]
    full = "Figtree" if style == "Regular" else f"Figtree {style}"
    # The package's files answer to "Figtree Light" whatever their weight.
    for record in list(table.names):
        if record.nameID in (16, 17, 21, 22):
            table.removeNames(nameID=record.nameID)
    for name_id, text in ((1, "Figtree"), (2, style), (4, full),
                          (6, "Figtree-" + style)):
        table.setName(text, name_id, 3, 1, 0x409)
        table.setName(text, name_id, 1, 0, 0)


def main(source, output):
    source, output = pathlib.Path(source), pathlib.Path(output)
    output.mkdir(parents=True, exist_ok=True)
    for weight, style in STYLES.items():
        halves = [source / f"figtree-latin-{weight}-normal.woff2",
                  source / f"figtree-latin-ext-{weight}-normal.woff2"]
        plain = []
        for half in halves:
            font = TTFont(half)
            font.flavor = None
            path = output / (half.stem + ".ttf")
            font.save(path)
            plain.append(str(path))
        merged = Merger().merge(plain)
        rename(merged, style)
        merged["OS/2"].usWeightClass = weight
        merged.save(output / f"figtree-{weight}.ttf")
        for path in plain:
            pathlib.Path(path).unlink()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
