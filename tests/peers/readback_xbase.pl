#!/usr/bin/perl
# Prints every field value Perl XBase (libdbd-xbase-perl) reads from one table, for read-back
# tests. Same lines and normalisation as readback_dbfread.py: V <record from 1> <field> <value>.
# XBase gives dates as yyyymmdd numbers and date-times as seconds since 1970; both are turned
# into the common forms here.
use strict;
use warnings;
use POSIX qw(strftime);

eval { require XBase; 1 } or do { print "NOPEER\tPerl XBase is not installed\n"; exit 0; };

my $table = XBase->new($ARGV[0]) or die XBase->errstr;
my @names = $table->field_names;
my @types = $table->field_types;
my @lengths = $table->field_lengths;
for my $i (0 .. $table->last_record) {
    my ($deleted, @values) = $table->get_record($i);
    next if $deleted;
    for my $f (0 .. $#names) {
        my ($type, $v) = ($types[$f], $values[$f]);
        my $out = '';
        if (defined $v) {
            if ($type =~ /^[MGPB]$/ and not ($type eq 'B' and $lengths[$f] == 8)) {
                $out = unpack 'H*', $v;
            } elsif ($type eq 'L') {
                $out = $v ? 'T' : 'F';
            } elsif ($type eq 'D') {
                $out = sprintf '%08d', $v;
                $out =~ s/^(\d{4})(\d\d)(\d\d)$/$1-$2-$3/;
            } elsif ($type eq 'T') {
                $out = strftime '%Y-%m-%d %H:%M:%S', gmtime($v);
            } elsif ($type =~ /^[NFIBY]$/) {
                $out = sprintf '%.6f', $v;
            } else {
                ($out = $v) =~ s/ +$//;
            }
        }
        printf "V\t%d\t%s\t%s\n", $i + 1, $names[$f], $out;
    }
}
