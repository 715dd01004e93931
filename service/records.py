"""Numbered records of what the service received: DIR/<kind>/<n>/ with one file per item.

A record is written under a hidden name and renamed into place when it is complete, so a
reader never sees half a record."""

import itertools
import os
import threading


class RecordFolder:
    def __init__(self, root):
        self.root = root
        os.makedirs(root, exist_ok=True)
        self._numbers = itertools.count(1)
        self._lock = threading.Lock()

    def open(self):
        with self._lock:
            number = next(self._numbers)
        return Record(self.root, number)


class Record:
    def __init__(self, root, number):
        self.number = number
        self.final_path = os.path.join(root, str(number))
        self.path = os.path.join(root, f".{number}.partial")
        os.makedirs(self.path)

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        with open(self.file(name), "wb") as out:
            out.write(data)

    def close(self):
        os.rename(self.path, self.final_path)
