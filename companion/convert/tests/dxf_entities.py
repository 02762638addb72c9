"""Lists the model-space entities of a DXF file as ezdxf reads them.

Prints one line per entity: its type and its defining numbers (LINE: start
and end; ARC: centre, radius, start and end angle; CIRCLE: centre, radius;
POLYLINE/LWPOLYLINE: vertex count; SPLINE: control point count), then a
line "units INSUNITS layers NAME:WEIGHT... on LAYERS" (the layers of the
table other than "0" and ezdxf's "Defpoints", with their line weights in
hundredths of a millimetre, and the layers the entities are on), then
"audit ERRORS FIXES": what ezdxf found broken and what it had to repair.
Exits 1 when ezdxf cannot read the file.
"""
import sys

import ezdxf


def main(path):
    try:
        doc = ezdxf.readfile(path)
    except (IOError, ezdxf.DXFStructureError) as e:
        print("unreadable", e)
        return 1
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "LINE":
            s, t2 = e.dxf.start, e.dxf.end
            print("LINE %.4f %.4f %.4f %.4f" % (s.x, s.y, t2.x, t2.y))
        elif t == "ARC":
            c = e.dxf.center
            print("ARC %.4f %.4f %.4f %.3f %.3f" % (c.x, c.y, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle))
        elif t == "CIRCLE":
            c = e.dxf.center
            print("CIRCLE %.4f %.4f %.4f" % (c.x, c.y, e.dxf.radius))
        elif t == "LWPOLYLINE":
            print("LWPOLYLINE %d" % len(e))
        elif t == "POLYLINE":
            print("POLYLINE %d" % len(list(e.vertices)))
        elif t == "SPLINE":
            print("SPLINE %d" % len(e.control_points))
        else:
            print(t)
    layers = ["%s:%d" % (l.dxf.name, l.dxf.get("lineweight", -3))
              for l in doc.layers if l.dxf.name not in ("0", "Defpoints")]
    used = sorted({e.dxf.layer for e in doc.modelspace()})
    print("units %s layers %s on %s" % (doc.header.get("$INSUNITS", "-"), " ".join(layers) or "-",
                                        " ".join(used) or "-"))
    auditor = doc.audit()
    print("audit %d %d" % (len(auditor.errors), len(auditor.fixes)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
