"""A private XMPP server (prosody) for an end-to-end scenario: on 127.0.0.1,
on a port the scenario holds for the whole run (server_ports.py), in a folder
of its own that keeps its configuration, data, certificates and log
(prosody.log), with the users and rosters the scenario gives. How clients
sign in, which modules run and what the virtual hosts hold is the scenario's
to say."""

import os
import subprocess

import scenario

DOMAIN = "localhost"


class Prosody:
    def __init__(self, root, port, wait):
        self.root = root
        self.port = port
        self.wait = wait  # the longest any one step may take, in seconds
        self.config = os.path.join(root, "prosody.cfg.lua")
        self.certs = os.path.join(root, "certs")
        self.process = None
        for folder in (self.certs, os.path.join(root, "data")):
            os.makedirs(folder, exist_ok=True)

    def configure(self, options):
        """Writes the configuration: what every scenario's server has (this folder, one port for clients and
        none for anything else), then the options, lines of prosody's configuration."""
        with open(self.config, "w") as f:
            f.write(f"""
run_as_root = true
pidfile = "{self.root}/prosody.pid"
data_path = "{self.root}/data"
certificates = "{self.certs}"
log = {{ info = "{self.root}/prosody.log" }}
interfaces = {{ "127.0.0.1" }}
c2s_ports = {{ {self.port} }}
c2s_direct_tls_ports = {{ }}
s2s_ports = {{ }}
http_ports = {{ }}
https_ports = {{ }}
""" + options)

    def register(self, users):
        """Makes the users, a password for each name, on DOMAIN (again: a user made before gets the password)."""
        for user, password in users.items():
            subprocess.run(["prosodyctl", "--config", self.config, "register", user, DOMAIN, password],
                           check=True, timeout=self.wait, stdout=subprocess.DEVNULL)

    def write_roster(self, user, contacts):
        """The user's roster, as the server keeps it: each contact (an address, with the user's name for it)
        subscribed both ways, so that presence goes both ways from the start."""
        rosters = os.path.join(self.root, "data", DOMAIN, "roster")
        os.makedirs(rosters, exist_ok=True)
        with open(os.path.join(rosters, user + ".dat"), "w") as f:
            f.write('return {\n\t[false] = { ["version"] = 1; };\n' +
                    "".join(f'\t["{contact}"] = {{ ["subscription"] = "both"; ["groups"] = {{}}; ["name"] = "{name}"; }};\n'
                            for contact, name in contacts.items()) +
                    '};\n')

    def start(self):
        self.process = subprocess.Popen(["prosody", "--config", self.config, "-F"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    async def listening(self):
        await scenario.until(lambda: scenario.listening(self.process, self.port, "prosody"), "prosody listens",
                             timeout=self.wait)

    def stop(self):
        scenario.stop_process(self.process, self.wait)
        self.process = None
