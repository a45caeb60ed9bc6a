"""Reads a preset file with Python's own XML parser and checks its shape: a <presets> root whose
count is its number of <preset> elements, each <presetinput> with an identifier, an integer uid
and type, and a value of comma-separated numbers. Prints every identifier, one a line, and exits
non-zero naming the first thing wrong."""
import sys
import xml.etree.ElementTree as ElementTree


def main(path):
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        return "not well-formed XML: %s" % error
    if root.tag != "presets":
        return "the root is <%s>, not <presets>" % root.tag
    presets = root.findall("preset")
    if root.get("count") != str(len(presets)):
        return "count=%r but %d presets" % (root.get("count"), len(presets))
    for preset in presets:
        for entry in preset.findall("presetinput"):
            for name in ("identifier", "uid", "type", "value"):
                if entry.get(name) is None:
                    return "a presetinput without %s" % name
            try:
                int(entry.get("uid"))
                int(entry.get("type"))
                [float(v) for v in entry.get("value").split(",")]
            except ValueError:
                return "presetinput %r has a non-numeric uid, type or value" % entry.get("identifier")
            print(entry.get("identifier"))
    return None


if __name__ == "__main__":
    problem = main(sys.argv[1])
    if problem:
        sys.stderr.write(problem + "\n")
        sys.exit(1)
