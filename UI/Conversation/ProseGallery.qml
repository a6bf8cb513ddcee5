import QtQuick
import Brimlatch.Latch
import Brimlatch.Conversation

// A test page of agent prose: headings, lists, tasks, a quote, a table,
// tinted code, a diff, code spans and a path link, on the panel's sheet.
Rectangle {
    id: root

    property string linkFolder
    readonly property alias prose: prose

    width: 560
    height: prose.implicitHeight + 32
    color: LatchPalette.sheet

    PathLinkChecks {
        id: checks
    }

    ProseView {
        id: prose

        x: 16
        y: 16
        width: root.width - 32
        linkFolder: root.linkFolder
        checks: checks
        text: "## Plan for the parser\nThe reader keeps **one pass** and *no* regular expressions; see ./a.txt and `src/`.\n\n### Steps\n3. Split the lines\n4. Read the blocks\n5. Tint the code\n\n- [x] Headings and rules\n- [ ] Nested lists\n  - inner item with `code`\n\n> Lazy lines end a quote.\n> `<img src=\"http://127.0.0.1:9/x\">` stays text.\n\n| Part | Lines | Done |\n|---|---:|---|\n| blocks | 410 | yes |\n| tint | 380 |\n\n```python\n@dataclass\nclass Span:\n    def width(self, x=0x1F):\n        return len(\"text\")  # a comment\n```\n\n```diff\n@@ -1,3 +1,3 @@\n keep = True\n-old = parse(text)\n+new = parse(text, depth=64)\n```\n\n---\nDone."
    }
}
