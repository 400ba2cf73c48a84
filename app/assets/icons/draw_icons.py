# Draws Korvel's own icon set: 24 × 24 single-colour SVGs (tinted when drawn) and
# the icons.qrc that lists them. Run from this folder: python3 draw_icons.py .
import os, sys
out = sys.argv[1]
HEAD = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">'
def C(cx,cy,r,fill=False): return f'<circle cx="{cx}" cy="{cy}" r="{r}"' + (' fill="#000" stroke="none"' if fill else '') + '/>'
def P(d,fill=False): return f'<path d="{d}"' + (' fill="#000" stroke="none"' if fill else '') + '/>'
def R(x,y,w,h,rx=2,fill=False): return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}"' + (' fill="#000" stroke="none"' if fill else '') + '/>'
def L(x1,y1,x2,y2): return f'<path d="M{x1} {y1}L{x2} {y2}"/>'
def T(x,y,s,size=7,weight=700): return f'<text x="{x}" y="{y}" font-family="sans-serif" font-size="{size}" font-weight="{weight}" text-anchor="middle" fill="#000" stroke="none">{s}</text>'

DOC = P("M6 3h8l4 4v14H6z") + P("M14 3v4h4")
def doc_with(inner): return DOC + inner
def doc_label(s): return DOC + T(12, 17.5, s, 5.2)
CIRCLE = C(12,12,9)

icons = {
 "history": CIRCLE + P("M12 7v5l3 2"),
 "compass": CIRCLE + P("M15.5 8.5l-2 5-5 2 2-5z"),
 "brain": P("M12 5a3 3 0 0 0-5.5 1.5A3 3 0 0 0 4.5 11a3 3 0 0 0 1.5 4.5A3 3 0 0 0 12 18z") + P("M12 5a3 3 0 0 1 5.5 1.5 3 3 0 0 1 2 4.5 3 3 0 0 1-1.5 4.5A3 3 0 0 1 12 18") + L(12,5,12,19),
 "document": doc_with(L(9,12,15,12) + L(9,15,15,15) + L(9,18,13,18)),
 "folder": P("M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"),
 "folder-open": P("M3 17V7a2 2 0 0 1 2-2h4l2 2h6a2 2 0 0 1 2 2v1") + P("M3 17l2.5-6.5A1 1 0 0 1 6.4 10H21l-3 8H4a1 1 0 0 1-1-1z"),
 "sidebar-left": R(3,4,18,16) + L(9,4,9,20) + L(5.5,8,6.5,8) + L(5.5,11,6.5,11),
 "sidebar-right": R(3,4,18,16) + L(15,4,15,20) + L(17.5,8,18.5,8) + L(17.5,11,18.5,11),
 "list": C(5,6,1.2,True)+C(5,12,1.2,True)+C(5,18,1.2,True) + L(9,6,20,6)+L(9,12,20,12)+L(9,18,20,18),
 "plus": L(12,5,12,19) + L(5,12,19,12),
 "play": P("M7 4.5v15l12-7.5z", True),
 "pause": R(6,4.5,4,15,1,True) + R(14,4.5,4,15,1,True),
 "stop": R(5.5,5.5,13,13,2,True),
 "search": C(10.5,10.5,6) + L(15,15,20,20),
 "trash": P("M4 7h16") + P("M9 7V4.5h6V7") + P("M6 7l1 13h10l1-13") + L(10,11,10,16) + L(14,11,14,16),
 "download": L(12,4,12,16) + P("M7 11l5 5 5-5") + L(5,20,19,20),
 "upload": L(12,20,12,8) + P("M7 13l5-5 5 5") + L(5,4,19,4),
 "x": L(6,6,18,18) + L(18,6,6,18),
 "check": P("M5 12.5l4.5 4.5L19 7.5"),
 "settings": C(12,12,3) + P("M12 2.5l1.6 2.3 2.8-.6.6 2.8 2.3 1.6-1.3 2.4 1.3 2.4-2.3 1.6-.6 2.8-2.8-.6L12 21.5l-1.6-2.3-2.8.6-.6-2.8-2.3-1.6L6 13 4.7 10.6 7 9l.6-2.8 2.8.6z"),
 "help": CIRCLE + P("M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.6v.6") + C(12,17,1,True),
 "chevron-left": P("M15 5l-7 7 7 7"),
 "chevron-right": P("M9 5l7 7-7 7"),
 "chevron-down": P("M5 9l7 7 7-7"),
 "chevron-up": P("M5 15l7-7 7 7"),
 "refresh": P("M19 12a7 7 0 1 1-2.1-5") + P("M19 4v4h-4"),
 "more": C(5,12,1.6,True)+C(12,12,1.6,True)+C(19,12,1.6,True),
 "lock": R(5,11,14,10) + P("M8 11V8a4 4 0 0 1 8 0v3"),
 "unlock": R(5,11,14,10) + P("M8 11V8a4 4 0 0 1 7.7-1.5"),
 "funnel": P("M4 5h16l-6 7.5V19l-4 2v-8.5z"),
 "clipboard": R(5,4.5,14,17) + R(9,2.5,6,4,1) + L(8.5,11,15.5,11) + L(8.5,15,13.5,15),
 "open-in-new": P("M13 4h7v7") + L(20,4,11,13) + P("M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5"),
 "check-circle": CIRCLE + P("M8 12.5l3 3 5-6"),
 "add-circled": CIRCLE + L(12,8,12,16) + L(8,12,16,12),
 "radio-unchecked": CIRCLE,
 "arrow-down-circle": CIRCLE + L(12,7.5,12,16) + P("M8.5 12.5L12 16l3.5-3.5"),
 "arrow-up-circle": CIRCLE + L(12,16.5,12,8) + P("M8.5 11.5L12 8l3.5 3.5"),
 "arrow-uturn-left": P("M9 14L4 9l5-5") + P("M4 9h10a6 6 0 0 1 0 12h-3"),
 "clear-circle": P("M12 2.5a9.5 9.5 0 1 0 0 19 9.5 9.5 0 0 0 0-19zM8.5 7.1L12 10.6l3.5-3.5 1.4 1.4-3.5 3.5 3.5 3.5-1.4 1.4-3.5-3.5-3.5 3.5-1.4-1.4 3.5-3.5-3.5-3.5z", True),
 "minus": L(5,12,19,12),
 "minus-circle": CIRCLE + L(8,12,16,12),
 "xmark-circle": CIRCLE + '<path d="M8.5 8.5l7 7M15.5 8.5l-7 7" stroke-width="2.6"/>',
 "light-mode": C(12,12,4) + "".join(L(12+6.5*dx,12+6.5*dy,12+8.8*dx,12+8.8*dy) for dx,dy in [(1,0),(-1,0),(0,1),(0,-1),(.707,.707),(-.707,.707),(.707,-.707),(-.707,-.707)]),
 "dark-mode": P("M20 14.5A8.5 8.5 0 1 1 9.5 4a7 7 0 0 0 10.5 10.5z"),
 "contrast": CIRCLE + P("M12 3a9 9 0 0 1 0 18z", True),
 "shortcuts": R(2,6,20,12) + "".join(C(x,9.8,0.9,True) for x in (6,9,12,15,18)) + "".join(C(x,12.8,0.9,True) for x in (7.5,10.5,13.5,16.5)) + L(8,15.6,16,15.6),
 "database": '<ellipse cx="12" cy="6" rx="7" ry="3"/>' + P("M5 6v12c0 1.7 3.1 3 7 3s7-1.3 7-3V6") + P("M5 12c0 1.7 3.1 3 7 3s7-1.3 7-3"),
 "dna": P("M2.5 12h4l2-5 3 10 2.5-7 1.5 2h6"),
 "code": P("M8 7l-5 5 5 5") + P("M16 7l5 5-5 5") + L(14,4,10,20),
 "terminal": R(3,4,18,16) + P("M7 9l3 3-3 3") + L(12,15,17,15),
 "hamburger": L(4,6,20,6) + L(4,12,20,12) + L(4,18,20,18),
 "graph-circle": CIRCLE + C(8,14,1.5,True) + C(12,8,1.5,True) + C(16,15,1.5,True) + P("M8 14l4-6 4 7z"),
 "hand-point-right": P("M3 10h3l2-3h3l1 2h8a1.5 1.5 0 0 1 0 3h-6") + P("M6 10v8h8a2 2 0 0 0 2-2v-4"),
 "lock-shield": P("M12 3l7.5 3v5.5c0 4.5-3.2 8-7.5 9.5-4.3-1.5-7.5-5-7.5-9.5V6z") + R(9.5,11,5,4.5,1) + P("M10.5 11V9.5a1.5 1.5 0 0 1 3 0V11"),
 "security": P("M12 3l7.5 3v5.5c0 4.5-3.2 8-7.5 9.5-4.3-1.5-7.5-5-7.5-9.5V6z") + P("M9 12l2 2 4-4"),
 "speedometer": P("M4.2 17a9 9 0 1 1 15.6 0") + L(12,14,16,9) + C(12,14,1.4,True),
 "square-grid-2x2": R(4,4,7,7,1.5) + R(13,4,7,7,1.5) + R(4,13,7,7,1.5) + R(13,13,7,7,1.5),
 "wrench": P("M14.5 6.5a4 4 0 0 0 5 5l-8.5 8.5a2.1 2.1 0 0 1-3-3L16.5 8.5") + P("M14.5 6.5a4 4 0 0 1 5-3l-2.5 2.5.5 2 2 .5 2.5-2.5a4 4 0 0 1-3 5"),
 "account-tree": R(3,4,6,5,1) + R(15,4,6,5,1) + R(15,15,6,5,1) + P("M9 6.5h6") + P("M12 6.5v11h3"),
 "data-object": P("M9 4H8a2 2 0 0 0-2 2v4l-2 2 2 2v4a2 2 0 0 0 2 2h1") + P("M15 4h1a2 2 0 0 1 2 2v4l2 2-2 2v4a2 2 0 0 1-2 2h-1"),
 "drag-indicator": "".join(C(x,y,1.5,True) for x in (9,15) for y in (6,12,18)),
 "compress": L(4,10,20,10) + L(4,14,20,14) + P("M9 3l3 3 3-3") + P("M9 21l3-3 3 3"),
 "fullscreen": P("M4 9V4h5") + P("M20 9V4h-5") + P("M4 15v5h5") + P("M20 15v5h-5"),
 "open-in-full": P("M14 4h6v6") + P("M10 20H4v-6") + L(20,4,13.5,10.5) + L(4,20,10.5,13.5),
 "collections": R(7,3,14,14) + P("M3 7v12a2 2 0 0 0 2 2h12") + P("M9 14l3-4 2.5 3 1.5-2 3 3"),
 "map": P("M3 6l6-2 6 2 6-2v14l-6 2-6-2-6 2z") + L(9,4,9,18) + L(15,6,15,20),
 "travel-explore": C(11,11,7.5) + P("M3.5 11h15") + P("M11 3.5c-2.5 2.5-2.5 12.5 0 15 2.5-2.5 2.5-12.5 0-15") + L(16.5,16.5,21,21),
 "snippet-folder": P("M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z") + P("M10.5 11l-2 2 2 2") + P("M13.5 11l2 2-2 2"),
 "sort-alpha": T(7,10.5,"A",8) + T(7,20.5,"Z",8) + L(17,4,17,20) + P("M14 17l3 3 3-3"),
 "text-cursor": P("M9 4h1.5A1.5 1.5 0 0 1 12 5.5v13a1.5 1.5 0 0 1-1.5 1.5H9") + P("M15 4h-1.5A1.5 1.5 0 0 0 12 5.5v13a1.5 1.5 0 0 0 1.5 1.5H15") + L(9.5,12,14.5,12),
 "text-format": P("M7 16l5-12 5 12") + L(8.7,12,15.3,12) + L(5,20,19,20),
 "text-rotation-none": P("M7 14l4-10 4 10") + L(8.4,10.5,13.6,10.5) + L(4,19,20,19) + P("M17 16.5l3 2.5-3 2.5"),
 "view-agenda": R(4,4,16,7) + R(4,13,16,7),
 "view-column": R(3,5,5,14,1) + R(9.5,5,5,14,1) + R(16,5,5,14,1),
 "view-stream": R(4,4,16,4,1) + R(4,10,16,4,1) + R(4,16,16,4,1),
 "memory": R(6,6,12,12) + R(9.5,9.5,5,5,.5) + "".join(L(x,2.5,x,6)+L(x,18,x,21.5) for x in (9,12,15)) + "".join(L(2.5,y,6,y)+L(18,y,21.5,y) for y in (9,12,15)),
 "folder-badge-plus": P("M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v2") + P("M13 19H5a2 2 0 0 1-2-2V9") + L(18,14,18,21) + L(14.5,17.5,21.5,17.5),
 "paste-search": R(4,4.5,12,16) + R(7,2.5,6,3.5,1) + C(16,15,3) + L(18.2,17.2,21,20),
 "pin": P("M9 3h6l-1 6 3.5 3.5v1.5h-11v-1.5L10 9z") + L(12,14,12,21),
 "image": R(3,4,18,16) + C(8.5,9.5,1.8) + P("M3 17l5-5 4 4 3-3 6 6"),
 "video": R(3,6,13,12) + P("M16 10.5l5-3v9l-5-3z"),
 "media": R(3,4,18,16) + P("M10 8.5v7l6-3.5z", True),
 "text": L(5,5,19,5) + L(12,5,12,20) + L(9,20,15,20),
 "pdf": doc_label("PDF"),
 "archive": R(3,4,18,5,1) + P("M5 9v10a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1V9") + L(10,13,14,13),
 "file-audio": doc_with(P("M10.5 18.5v-6l4-1v5.5") + C(9.5,18.5,1.2,True) + C(13.5,17,1.2,True)),
 "file-video": doc_with(P("M10 12v5.5l4.5-2.75z", True)),
 "file-image": doc_with(C(10,11.5,1.3) + P("M7 18.5l3-3 2 2 2-2 3 3")),
 "file-pdf": doc_label("PDF"),
 "file-word": doc_label("W"),
 "file-code": doc_with(P("M10 12.5l-2 2.5 2 2.5") + P("M14 12.5l2 2.5-2 2.5")),
 "file-json": doc_with(T(12,17.5,"{ }",6)),
 "file-markdown": doc_label("MD"),
 "file-csv": doc_with(R(8,11,8,7,.5) + L(8,14.5,16,14.5) + L(12,11,12,18)),
 "file-zip": doc_with(L(11,4,11,5.5)+L(11,7,11,8.5)+L(11,10,11,11.5) + R(9.8,13,2.4,3.5,.6)),
 "file-text": doc_with(L(9,12,15,12) + L(9,15,15,15) + L(9,18,12,18)),
 "file-binary": doc_with(T(12,15,"01",5) + T(12,20,"10",5)),
 "mail": R(3,5,18,14) + P("M3.5 6.5l8.5 6.5 8.5-6.5"),
 "book": P("M4 5a2 2 0 0 1 2-2h14v16H6a2 2 0 0 0-2 2z") + P("M4 21a2 2 0 0 1 2-2h14v2H6") + L(8,7,16,7),
 "pencil": P("M15.5 4.5l4 4L8.5 19.5 4 20l.5-4.5z") + L(13.5,6.5,17.5,10.5),
 "link": P("M10 14a4.5 4.5 0 0 0 6.4 0l3-3a4.5 4.5 0 0 0-6.4-6.4l-1 1") + P("M14 10a4.5 4.5 0 0 0-6.4 0l-3 3a4.5 4.5 0 0 0 6.4 6.4l1-1"),
 "inbox": P("M4 13l2.5-8h11l2.5 8v6a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1z") + P("M4 13h4.5l1 2.5h5l1-2.5H20"),
 "hub": C(12,12,2.5) + C(12,4,1.8) + C(4.5,17,1.8) + C(19.5,17,1.8) + L(12,5.8,12,9.5) + L(6,16,9.9,13.4) + L(18,16,14.1,13.4),
 "sparkles": P("M10 3l1.8 5.2L17 10l-5.2 1.8L10 17l-1.8-5.2L3 10l5.2-1.8z") + P("M18 14l.9 2.1L21 17l-2.1.9L18 20l-.9-2.1L15 17l2.1-.9z"),
 "layers": P("M12 3l9 5-9 5-9-5z") + P("M3 12.5l9 5 9-5") + P("M3 16.5l9 5 9-5"),
 "lightbulb": P("M9 17.5h6") + P("M10 21h4") + P("M12 3a6 6 0 0 0-3.5 10.9c.3.3.5.7.5 1.1V17.5h5V15c0-.4.2-.8.5-1.1A6 6 0 0 0 12 3z"),
 "satellite": R(9,9,6,6,1) + P("M9 9L5.5 5.5") + R(1.5,3,5,5,.5) + R(17.5,16,5,5,.5) + P("M15 15l3.5 3.5") + P("M17 3a4 4 0 0 1 4 4") + P("M16.5 6a1.5 1.5 0 0 1 1.5 1.5"),
 "bolt": P("M13 2.5L5 13.5h6l-1 8 8-11h-6z"),
 "magnifying-glass": C(10,10,6.5) + L(15,15,20.5,20.5) + P("M7 9a3 3 0 0 1 3-3"),
 "eye": P("M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z") + C(12,12,3),
 "eye-off": P("M6.5 7.2C4 9 2.5 12 2.5 12S6 18.5 12 18.5c1.9 0 3.6-.6 5-1.5") + P("M10 5.7c.6-.1 1.3-.2 2-.2 6 0 9.5 6.5 9.5 6.5a16 16 0 0 1-2.5 3.3") + P("M9.9 9.9a3 3 0 0 0 4.2 4.2") + L(3,3,21,21),
 "user": C(12,8,4) + P("M4.5 20.5a7.5 7.5 0 0 1 15 0"),
 "users": C(9,8,3.5) + P("M2.5 20a6.5 6.5 0 0 1 13 0") + P("M15 4.7a3.5 3.5 0 0 1 0 6.6") + P("M17.5 14a6.5 6.5 0 0 1 4 6"),
 "bell": P("M6 16V11a6 6 0 0 1 12 0v5l1.5 2h-15z") + P("M10 20.5a2 2 0 0 0 4 0"),
 "star": P("M12 3l2.7 5.6 6.1.8-4.5 4.2 1.1 6.1L12 16.8 6.6 19.7l1.1-6.1-4.5-4.2 6.1-.8z"),
 "broom": L(19,3,12.5,11.5) + P("M10 10.5l4.5 3.5-2 6c-2-.5-5-2-7.5-5.5z") + L(8.5,15.5,10.5,13.5),
 "shuffle": P("M3 7h3.5c4 0 6 10 11 10H21") + P("M3 17h3.5c1.8 0 3-1.8 4-4") + P("M13.5 9c1-1.2 2.2-2 4-2H21") + P("M18.5 4.5L21 7l-2.5 2.5") + P("M18.5 14.5L21 17l-2.5 2.5"),
 "basket": P("M3 10h18l-2 10H5z") + P("M8 10l3-6") + P("M16 10l-3-6") + L(9.5,13.5,9.5,17) + L(14.5,13.5,14.5,17),
 "scales": L(12,4,12,20) + L(8,20,16,20) + L(5,6.5,19,6.5) + P("M5 6.5L2.5 13a2.5 2.5 0 0 0 5 0z") + P("M19 6.5L16.5 13a2.5 2.5 0 0 0 5 0z"),
 "hourglass": P("M6 3h12") + P("M6 21h12") + P("M7 3v3.5L12 12l5-5.5V3") + P("M7 21v-3.5L12 12l5 5.5V21"),
 "crystal-ball": C(12,10,7) + P("M7 18.5l-1.5 2.5h13L17 18.5") + P("M9 8a3 3 0 0 1 3-3"),
 "warning": P("M12 3.5l9.5 16.5h-19z") + L(12,9.5,12,14) + C(12,17,1,True),
 "error": CIRCLE + L(12,7,12,13) + C(12,16.5,1.1,True),
 "event": R(3.5,5,17,15.5) + L(3.5,10,20.5,10) + L(8,3,8,7) + L(16,3,16,7) + R(13,13.5,4,3.5,.5,True),
 "place": P("M12 21s-6.5-6.2-6.5-11a6.5 6.5 0 0 1 13 0c0 4.8-6.5 11-6.5 11z") + C(12,10,2.3),
 "route": C(6,18.5,2.2) + C(18,5.5,2.2) + P("M8.2 18.5H16a3 3 0 0 0 0-6H8a3 3 0 0 1 0-6h7.8"),
 "alt-route": L(12,21,12,13) + P("M12 13L6 7") + P("M12 13c2-2 4-2.5 6-4.5") + P("M3.5 7.5V4h3.5") + P("M20.5 8V4.5H17") + L(3.5,4,6.5,7),
 "cube": P("M12 2.8l8 4.6v9.2l-8 4.6-8-4.6V7.4z") + P("M4 7.4l8 4.6 8-4.6") + L(12,12,12,21.2),
}

# Glyph-only pictures: glyphs whose picture differs from the key's image file.
glyphs = {
 "doc-on-doc": P("M9 7h8l3 3v11H9z") + P("M15 7V3H7L4 6v11h5"),
 "paintbrush": P("M20 3.5c-2 1-7.5 6.5-9 9l1.5 1.5c2.5-1.5 8-7 9-9z") + P("M10 14c-2 0-3.5 1.5-3.5 3.5 0 1.2-.8 2.2-2.5 2.5 3.5 1.2 8 .2 8-3.5z"),
 "bolt-fill": P("M13 2.5L5 13.5h6l-1 8 8-11h-6z", True),
 "doc": DOC,
 "line-horizontal-3-decrease": L(4,6,20,6) + L(7,12,17,12) + L(10,18,14,18),
 "help-outline": CIRCLE + P("M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.6v.6") + C(12,17,.9,True),
 "psychology": P("M9 21v-3H6.5a1 1 0 0 1-1-1v-3l-2-1 2-3.5A7 7 0 0 1 19 9c0 2.3-1 4-2.5 5.3V21") + C(12.5,9,2),
}

os.makedirs(out + "/glyphs", exist_ok=True)
for name, body in icons.items():
    open(f"{out}/{name}.svg", "w").write(HEAD + body + "</svg>\n")
for name, body in glyphs.items():
    open(f"{out}/glyphs/{name}.svg", "w").write(HEAD + body + "</svg>\n")
files = sorted(icons) 
gfiles = sorted(glyphs)
with open(f"{out}/icons.qrc", "w") as f:
    f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/assets/icons">\n')
    for n in files: f.write(f"    <file>{n}.svg</file>\n")
    for n in gfiles: f.write(f"    <file>glyphs/{n}.svg</file>\n")
    f.write("  </qresource>\n</RCC>\n")
print(len(icons), len(glyphs))
