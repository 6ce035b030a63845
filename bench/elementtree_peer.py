#!/usr/bin/env python3
"""The peer a user would write: read a Pleiades or Pleiades Neo DIMAP document with the standard
ElementTree and pull out the values the plug-in loads (profile, footprint, coordinate system, raster,
scene source, timing, instrument, look angles, ephemeris, attitude).

Usage: elementtree_peer.py DOCUMENT
Prints one line "seconds S quaternions N points P" where S is the time spent inside the script on the
parse and the reading, so that a caller can tell the interpreter's start from the work itself.
"""
import sys
import time
import xml.etree.ElementTree as ET


def numbers(text):
    return [float(v) for v in text.split()]


def read_document(path):
    root = ET.parse(path).getroot()
    values = {"profile": root.findtext("Metadata_Identification/METADATA_PROFILE")}
    values["vertices"] = [
        tuple(float(v.findtext(k)) for k in ("LON", "LAT", "ROW", "COL"))
        for v in root.iterfind("Dataset_Content/Dataset_Extent/Vertex")
    ]
    crs = root.find("Coordinate_Reference_System/Projected_CRS")
    if crs is None:
        crs = root.find("Coordinate_Reference_System/Geodetic_CRS")
    values["crs"] = crs.findtext("PROJECTED_CRS_CODE") or crs.findtext("GEODETIC_CRS_CODE")
    values["pixel_origin"] = int(root.findtext("Geoposition/Raster_CRS/PIXEL_ORIGIN"))
    dims = root.find("Raster_Data/Raster_Dimensions")
    values["raster"] = tuple(int(dims.findtext(k)) for k in ("NCOLS", "NROWS", "NBANDS"))
    encoding = root.find("Raster_Data/Raster_Encoding")
    values["encoding"] = (encoding.findtext("DATA_TYPE"), int(encoding.findtext("NBITS")))
    values["imaging_mode"] = root.findtext("Processing_Information/Product_Settings/SPECTRAL_PROCESSING")
    for located in root.iterfind("Geometric_Data/Use_Area/Located_Geometric_Values"):
        if located.findtext("LOCATION_TYPE") == "Center":
            angles = located.find("Acquisition_Angles")
            values["incidence"] = float(angles.findtext("INCIDENCE_ANGLE") or "nan")
            values["across_track"] = float(angles.findtext("VIEWING_ANGLE_ACROSS_TRACK") or "nan")

    model = root.find("Geometric_Data/Refined_Model")
    stamp = model.find("Time/Time_Stamp")
    values["line_period"] = float(stamp.findtext("LINE_PERIOD"))
    values["reference_time"] = stamp.findtext("REFERENCE_TIME") or model.findtext("Time/Time_Range/START")
    config = model.find("Instrument_Configuration")
    values["instrument"] = tuple(
        float(config.findtext(k) or "nan") for k in ("FOCAL_LENGTH", "DETECTOR_SIZE_COL", "DETECTOR_SIZE_ROW")
    )
    values["look_angles"] = [
        tuple(float(angles.findtext(k) or "0") for k in ("XLOS_0", "XLOS_1", "YLOS_0", "YLOS_1"))
        for angles in model.iter("Polynomial_Look_Angles")
    ]
    values["points"] = [
        (numbers(p.findtext("LOCATION_XYZ")), numbers(p.findtext("VELOCITY_XYZ")), p.findtext("TIME"))
        for p in model.iterfind("Ephemeris/Point_List/Point")
    ]
    attitudes = model.find("Attitudes")
    polynomial = attitudes.find("Polynomial_Quaternions")
    if polynomial is not None:
        values["polynomial"] = (
            float(polynomial.findtext("OFFSET")),
            float(polynomial.findtext("SCALE")),
            [numbers(polynomial.findtext(q + "/COEFFICIENTS")) for q in ("Q0", "Q1", "Q2", "Q3")],
        )
    values["quaternions"] = [
        (tuple(float(q.findtext(k)) for k in ("Q0", "Q1", "Q2", "Q3")), q.findtext("TIME"))
        for q in attitudes.iterfind("Quaternion_List/Quaternion")
    ]
    return values


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    start = time.perf_counter()
    values = read_document(sys.argv[1])
    seconds = time.perf_counter() - start
    print(f"seconds {seconds:.9f} quaternions {len(values['quaternions'])} points {len(values['points'])}")


if __name__ == "__main__":
    main()
