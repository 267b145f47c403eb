#!/usr/bin/python3
"""Writes a catalogue in which every text is its English source between marks, so that any
text seen without them has escaped translation. Mnemonics, arguments and plural forms stay.
Usage: pseudo_catalogue.py CATALOGUE.ts PSEUDO.ts (CATALOGUE: any full one, for its sources)"""
import sys
import xml.etree.ElementTree as ET

OPEN, CLOSE = "\u27e6", "\u27e7"

tree = ET.parse(sys.argv[1])
root = tree.getroot()
for message in root.iter("message"):
    source = message.find("source").text or ""
    translation = message.find("translation")
    translation.attrib.pop("type", None)
    marked = OPEN + source + CLOSE
    forms = translation.findall("numerusform")
    if forms:
        for form in forms:
            form.text = marked
    else:
        translation.text = marked
tree.write(sys.argv[2], encoding="utf-8", xml_declaration=True)
