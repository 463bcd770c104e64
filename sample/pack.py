#!/usr/bin/env python3
"""Packs the sample's archives. The same files always give the same bytes.

usage: pack.py OUTPUT_FOLDER [NAME=GENERATED_FILE ...]
"""
import pathlib
import shutil
import sys
import zipfile

SAMPLE = pathlib.Path(__file__).parent
BASE_ARCHIVES = 9


def files_below(folder):
    return {path.relative_to(folder).as_posix(): path.read_bytes() for path in folder.rglob("*") if path.is_file()}


def write_archive(path, members):
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w") as archive:
        for name in sorted(members):
            archive.writestr(zipfile.ZipInfo(name), members[name], zipfile.ZIP_DEFLATED)


def main(output, *generated):
    output = pathlib.Path(output)
    write_archive(output / "basey3/pak0.pk3", files_below(SAMPLE / "base"))
    for number in range(1, BASE_ARCHIVES):
        write_archive(output / f"basey3/pak{number}.pk3", {f"pak{number}.txt": f"Base archive {number}\n"})

    members = files_below(SAMPLE / "data")
    for name, _, source in (pair.partition("=") for pair in generated):
        source = pathlib.Path(source)
        if source.is_dir():
            members |= {f"{name}/{inner}": data for inner, data in files_below(source).items()}
        else:
            members[name] = source.read_bytes()
    write_archive(output / "velkor/sample.pk3", members)
    shutil.copyfile(SAMPLE / "description.txt", output / "velkor/description.txt")


if __name__ == "__main__":
    main(*sys.argv[1:])
